#!/usr/bin/python3
# A stand-in notification server on a test's own session bus (DBUS_SESSION_BUS_ADDRESS). It
# prints "ready" once it owns org.freedesktop.Notifications, then one JSON line per Notify:
# {"id", "replaces", "app", "summary", "body", "urgency"}. A replaced notification keeps its id.
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""
state = {"next": 1, "live": set()}


def method(conn, sender, path, iface, name, params, invocation):
    if name == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
        return
    if name == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "test", "0", "1.2")))
        return
    app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
    if replaces and replaces in state["live"]:
        nid = replaces
    else:
        nid = state["next"]
        state["next"] += 1
    state["live"].add(nid)
    print(json.dumps({"id": nid, "replaces": replaces, "app": app, "summary": summary, "body": body,
                      "urgency": hints.get("urgency")}), flush=True)
    invocation.return_value(GLib.Variant("(u)", (nid,)))


def main():
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]

    def bus_acquired(conn, name):
        conn.register_object("/org/freedesktop/Notifications", info, method, None, None)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                     bus_acquired, lambda c, n: print("ready", flush=True), lambda c, n: sys.exit(1))
    GLib.MainLoop().run()


main()
