#!/usr/bin/python3
# Pointer input on a Wayland compositor's seat through a VNC server on a unix socket (wayvnc
# -u): a minimal RFB 3.8 client, standard library only. Commands, one per line on standard
# input (or as arguments):
#   move X Y            the pointer to output coordinates X, Y
#   click X Y [BUTTON]  move there, press and release (1 left, 2 middle, 3 right)
#   sleep SECONDS
# Prints "pointer: ready W H" after the handshake and "pointer: done CMD" after each command.
import socket
import struct
import sys
import time

BUTTON_MASKS = {1: 1, 2: 2, 3: 4}


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("the VNC server closed the connection")
        data += chunk
    return data


def handshake(sock):
    version = read_exactly(sock, 12)
    if not version.startswith(b"RFB 003."):
        raise ConnectionError("not an RFB server: %r" % version)
    sock.sendall(b"RFB 003.008\n")
    (count,) = struct.unpack("B", read_exactly(sock, 1))
    if count == 0:
        (length,) = struct.unpack(">I", read_exactly(sock, 4))
        raise ConnectionError(read_exactly(sock, length).decode(errors="replace"))
    types = read_exactly(sock, count)
    if 1 not in types:
        raise ConnectionError("the server wants authentication: %r" % list(types))
    sock.sendall(b"\x01")
    (result,) = struct.unpack(">I", read_exactly(sock, 4))
    if result != 0:
        raise ConnectionError("security handshake failed")
    sock.sendall(b"\x01")  # shared
    width, height = struct.unpack(">HH", read_exactly(sock, 4))
    read_exactly(sock, 16)  # pixel format
    (name_length,) = struct.unpack(">I", read_exactly(sock, 4))
    read_exactly(sock, name_length)
    return width, height


def pointer(sock, x, y, mask):
    sock.sendall(struct.pack(">BBHH", 5, mask, x, y))


def run(sock, line):
    words = line.split()
    if not words:
        return
    if words[0] == "move":
        pointer(sock, int(words[1]), int(words[2]), 0)
    elif words[0] == "click":
        x, y = int(words[1]), int(words[2])
        mask = BUTTON_MASKS[int(words[3]) if len(words) > 3 else 1]
        pointer(sock, x, y, 0)
        time.sleep(0.05)
        pointer(sock, x, y, mask)
        time.sleep(0.05)
        pointer(sock, x, y, 0)
    elif words[0] == "sleep":
        time.sleep(float(words[1]))
    print("pointer: done", line.strip(), flush=True)


def main():
    path = sys.argv[1]
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(path)
    width, height = handshake(sock)
    print("pointer: ready", width, height, flush=True)
    for line in sys.stdin:
        run(sock, line)
    sock.close()


if __name__ == "__main__":
    sys.exit(main())
