#!/usr/bin/python3
# Asks the compositor on WAYLAND_DISPLAY for an xdg-activation token, as a launcher does before
# it starts a program, and prints it. Spoken on the wire with the standard library.
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kwin_input import Connection, string  # noqa: E402

# Opcodes: xdg_activation_v1.get_activation_token; xdg_activation_token_v1 set_app_id, commit.
GET_ACTIVATION_TOKEN, SET_APP_ID, COMMIT = 1, 1, 3


def main():
    conn = Connection(os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"]))
    registry = conn.new_id()
    conn.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    callback = conn.new_id()
    conn.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
    found = None
    for target, opcode, body in conn.events():
        if target == registry and opcode == 0:
            name, length = struct.unpack("<II", body[:8])
            if body[8:8 + length - 1].decode() == "xdg_activation_v1":
                found = name
        elif target == callback:
            break
    if found is None:
        print("the compositor offers no xdg-activation", file=sys.stderr)
        return 1
    activation = conn.new_id()
    conn.send(registry, 0, struct.pack("<I", found) + string("xdg_activation_v1") + struct.pack("<II", 1, activation))
    token = conn.new_id()
    conn.send(activation, GET_ACTIVATION_TOKEN, struct.pack("<I", token))
    conn.send(token, SET_APP_ID, string("org.kelvostatus.KelvoStatus"))
    conn.send(token, COMMIT)
    for target, opcode, body in conn.events():
        if target == token and opcode == 0:
            length = struct.unpack("<I", body[:4])[0]
            print(body[4:4 + length - 1].decode())
            return 0


if __name__ == "__main__":
    sys.exit(main())
