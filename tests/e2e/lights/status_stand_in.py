#!/usr/bin/python3
# A stand-in for the running program's status interface on a test's own session bus: it owns
# org.kelvostatus.KelvoStatus, answers Snapshot() with the last state it was given and emits
# Changed with each new one. One JSON state a line on stdin; "quit" leaves the bus. It prints
# "ready" once it owns the name and "done" after each line.
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.kelvostatus.KelvoStatus.Status">
    <method name="Snapshot"><arg type="s" direction="out"/></method>
    <signal name="Changed"><arg type="s" name="snapshot"/></signal>
  </interface>
</node>
"""
PATH = "/org/kelvostatus/KelvoStatus"
IFACE = "org.kelvostatus.KelvoStatus.Status"
state = {"json": sys.argv[1] if len(sys.argv) > 1 else "{}"}
loop = GLib.MainLoop()


def method(conn, sender, path, iface, name, params, invocation):
    invocation.return_value(GLib.Variant("(s)", (state["json"],)))


def on_stdin(source, condition, conn):
    line = sys.stdin.readline()
    if not line or line.strip() == "quit":
        loop.quit()
        return False
    state["json"] = line.strip()
    conn.emit_signal(None, PATH, IFACE, "Changed", GLib.Variant("(s)", (state["json"],)))
    conn.flush_sync(None)
    print("done", flush=True)
    return True


def acquired(conn, name):
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_stdin, conn)
    print("ready", flush=True)


def bus_acquired(conn, name):
    conn.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], method, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.kelvostatus.KelvoStatus", Gio.BusNameOwnerFlags.NONE,
                 bus_acquired, acquired, lambda c, n: sys.exit(1))
loop.run()
