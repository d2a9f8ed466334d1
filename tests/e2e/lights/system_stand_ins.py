#!/usr/bin/python3
# Stand-ins for NetworkManager and logind on a test's own system bus (DBUS_SYSTEM_BUS_ADDRESS):
# the properties and signals that a network-information backend and a sleep watch read.
# It prints "ready" once it owns both names, then takes one command per line on stdin and
# answers "done" after each:
#   nm STATE        NetworkManager's State (20 disconnected ... 70 connected globally)
#   nm-burst S...   several States in a row, as NetworkManager goes through them
#   sleep | wake    logind's PrepareForSleep(true) or (false)
import sys

from gi.repository import Gio, GLib

NM_XML = """
<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="State" type="u" access="read"/>
    <property name="Connectivity" type="u" access="read"/>
    <property name="PrimaryConnection" type="o" access="read"/>
    <property name="Metered" type="u" access="read"/>
  </interface>
</node>
"""
LOGIND_XML = """
<node>
  <interface name="org.freedesktop.login1.Manager">
    <signal name="PrepareForSleep"><arg type="b" name="start"/></signal>
  </interface>
</node>
"""
NM_PATH = "/org/freedesktop/NetworkManager"
NM_IFACE = "org.freedesktop.NetworkManager"
LOGIND_PATH = "/org/freedesktop/login1"

state = {"State": 70}
owned = set()


def connectivity():
    return 4 if state["State"] == 70 else 1


def nm_property(conn, sender, path, iface, name):
    values = {
        "State": GLib.Variant("u", state["State"]),
        "Connectivity": GLib.Variant("u", connectivity()),
        "PrimaryConnection": GLib.Variant("o", "/"),
        "Metered": GLib.Variant("u", 0),
    }
    return values.get(name)


def set_nm_state(conn, value):
    state["State"] = value
    changed = {"State": GLib.Variant("u", value), "Connectivity": GLib.Variant("u", connectivity())}
    conn.emit_signal(None, NM_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                     GLib.Variant("(sa{sv}as)", (NM_IFACE, changed, [])))


def command(conn, line):
    words = line.split()
    if not words:
        return
    if words[0] == "nm":
        set_nm_state(conn, int(words[1]))
    elif words[0] == "nm-burst":
        for value in words[1:]:
            set_nm_state(conn, int(value))
    elif words[0] in ("sleep", "wake"):
        conn.emit_signal(None, LOGIND_PATH, "org.freedesktop.login1.Manager", "PrepareForSleep",
                         GLib.Variant("(b)", (words[0] == "sleep",)))
    conn.flush_sync(None)
    print("done", flush=True)


def on_stdin(source, condition, conn):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    command(conn, line)
    return True


def acquired(conn, name):
    owned.add(name)
    if len(owned) == 2:
        print("ready", flush=True)


def main():
    address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SYSTEM, None)
    conn = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    nm = Gio.DBusNodeInfo.new_for_xml(NM_XML).interfaces[0]
    conn.register_object(NM_PATH, nm, None, nm_property, None)
    logind = Gio.DBusNodeInfo.new_for_xml(LOGIND_XML).interfaces[0]
    conn.register_object(LOGIND_PATH, logind, None, None, None)
    for name in ("org.freedesktop.NetworkManager", "org.freedesktop.login1"):
        Gio.bus_own_name_on_connection(conn, name, Gio.BusNameOwnerFlags.NONE, acquired, None)
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_stdin, conn)
    loop.run()


loop = GLib.MainLoop()
main()
