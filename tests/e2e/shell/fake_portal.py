#!/usr/bin/python3
# A stand-in for the desktop portal's GlobalShortcuts interface on a test's own session bus:
# it grants every shortcut asked for and emits Activated when told. Debian's python3 (gi).
#   fake_portal.py [--grant|--grant-later|--refuse]
# It prints "ready" once it owns org.freedesktop.portal.Desktop. Control (same bus,
# object /test, interface test.Portal): Activate() emits Activated for the last bound
# shortcut; ActivateForeign() does so with another session's handle; Grant() emits
# ShortcutsChanged with the shortcuts (for --grant-later).
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="test.Portal">
    <method name="Activate"/>
    <method name="ActivateForeign"/>
    <method name="Grant"/>
  </interface>
</node>
"""
PATH = "/org/freedesktop/portal/desktop"
mode = sys.argv[1] if len(sys.argv) > 1 else "--grant"
state = {"session": None, "shortcuts": []}


def request_path(sender, token):
    return f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"


def respond(conn, path, results):
    # After the method's reply, as the real portal does.
    def emit():
        conn.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                         GLib.Variant("(ua{sv})", (0, results)))
        return False
    GLib.timeout_add(50, emit)


def granted():
    return [(sid, {"description": props.get("description", GLib.Variant("s", "")),
                   "trigger_description": GLib.Variant("s", "Ctrl+Alt+Shift+P")})
            for sid, props in state["shortcuts"]]


def activated(conn, session):
    sid = state["shortcuts"][0][0] if state["shortcuts"] else ""
    conn.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                     GLib.Variant("(osta{sv})", (session, sid, 1, {})))


def call(conn, sender, path, iface, method, params, invocation):
    if method == "CreateSession":
        options = params.unpack()[0]
        req = request_path(sender, options["handle_token"])
        state["session"] = f"{PATH}/session/{sender[1:].replace('.', '_')}/{options['session_handle_token']}"
        invocation.return_value(GLib.Variant("(o)", (req,)))
        respond(conn, req, {"session_handle": GLib.Variant("s", state["session"])})
    elif method == "BindShortcuts":
        session, shortcuts, _parent, options = params.unpack()
        req = request_path(sender, options["handle_token"])
        state["shortcuts"] = [(sid, {k: GLib.Variant("s", v) for k, v in props.items()}) for sid, props in shortcuts]
        if mode == "--refuse":
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotAllowed", "refused for the test")
            return
        invocation.return_value(GLib.Variant("(o)", (req,)))
        respond(conn, req, {"shortcuts": GLib.Variant("a(sa{sv})", granted() if mode == "--grant" else [])})
    elif method == "Activate":
        activated(conn, state["session"])
        invocation.return_value(None)
    elif method == "ActivateForeign":
        activated(conn, f"{PATH}/session/1_999/other")
        invocation.return_value(None)
    elif method == "Grant":
        conn.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", "ShortcutsChanged",
                         GLib.Variant("(oa(sa{sv}))", (state["session"], granted())))
        invocation.return_value(None)


def get_property(conn, sender, path, iface, name):
    return GLib.Variant("u", 1)


def main():
    info = Gio.DBusNodeInfo.new_for_xml(XML)
    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    conn.register_object(PATH, info.interfaces[0], call, get_property, None)
    conn.register_object("/test", info.interfaces[1], call, None, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print("ready", flush=True)

    Gio.bus_own_name_on_connection(conn, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                                   acquired, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
