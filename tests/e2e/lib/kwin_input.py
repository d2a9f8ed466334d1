#!/usr/bin/python3
# Pointer and key input on KWin's seat through its fake-input Wayland protocol (offered when
# KWin runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1), spoken on the wire with the standard
# library. The pointer commands of rfb.py, and keys, one per line on standard input:
#   move X Y   |   click X Y [BUTTON]   |   sleep SECONDS
#   keys [--hold SECONDS] CODE...   presses the evdev key codes in order (Ctrl 29, Alt 56,
#                                   Shift 42, P 25), then releases them in reverse
# Prints "pointer: ready" once bound and "pointer: done CMD" after each command has reached KWin.
import os
import socket
import struct
import sys
import time

BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT
# Opcodes of org_kde_kwin_fake_input: its requests in their wire order.
AUTHENTICATE, BUTTON, MOTION_ABSOLUTE, KEYBOARD_KEY = 0, 2, 9, 10


class Connection:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, target, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", target, ((8 + len(payload)) << 16) | opcode) + payload)

    def events(self):
        while True:
            while len(self.buffer) >= 8:
                target, word = struct.unpack("<II", self.buffer[:8])
                size = word >> 16
                if len(self.buffer) < size:
                    break
                body, self.buffer = self.buffer[8:size], self.buffer[size:]
                yield target, word & 0xFFFF, body
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("KWin closed the connection")
            self.buffer += chunk

    def roundtrip(self):
        callback = self.new_id()
        self.send(1, 0, struct.pack("<I", callback))  # wl_display.sync
        for target, opcode, _ in self.events():
            if target == callback and opcode == 0:
                return


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def fixed(value):
    return struct.pack("<i", int(value * 256))


def bind_fake_input(conn):
    registry = conn.new_id()
    conn.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    callback = conn.new_id()
    conn.send(1, 0, struct.pack("<I", callback))
    found = None
    for target, opcode, body in conn.events():
        if target == registry and opcode == 0:
            name, length = struct.unpack("<II", body[:8])
            interface = body[8:8 + length - 1].decode()
            version = struct.unpack("<I", body[8 + ((length + 3) & ~3):][:4])[0]
            if interface == "org_kde_kwin_fake_input":
                found = (name, interface, min(version, 4))
        elif target == callback:
            break
    if not found:
        raise RuntimeError("KWin offers no fake input")
    fake = conn.new_id()
    name, interface, version = found
    conn.send(registry, 0, struct.pack("<I", name) + string(interface) + struct.pack("<II", version, fake))
    conn.send(fake, AUTHENTICATE, string("kelvostatus tests") + string("pointer input"))
    conn.roundtrip()
    return fake


def main():
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
    conn = Connection(path)
    fake = bind_fake_input(conn)
    print("pointer: ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] in ("move", "click"):
            conn.send(fake, MOTION_ABSOLUTE, fixed(float(words[1])) + fixed(float(words[2])))
        if words[0] == "click":
            button = BUTTONS[int(words[3]) if len(words) > 3 else 1]
            conn.roundtrip()
            time.sleep(0.05)
            conn.send(fake, BUTTON, struct.pack("<II", button, 1))
            conn.roundtrip()
            time.sleep(0.05)
            conn.send(fake, BUTTON, struct.pack("<II", button, 0))
        if words[0] == "keys":
            hold = 0.05
            codes = words[1:]
            if codes[:1] == ["--hold"]:
                hold, codes = float(codes[1]), codes[2:]
            for code in codes:
                conn.send(fake, KEYBOARD_KEY, struct.pack("<II", int(code), 1))
                conn.roundtrip()
                time.sleep(0.03)
            time.sleep(hold)
            for code in reversed(codes):
                conn.send(fake, KEYBOARD_KEY, struct.pack("<II", int(code), 0))
                conn.roundtrip()
                time.sleep(0.03)
        if words[0] == "sleep":
            time.sleep(float(words[1]))
        conn.roundtrip()
        print("pointer: done", line.strip(), flush=True)


if __name__ == "__main__":
    sys.exit(main())
