#!/usr/bin/env python3
"""A name server for one test name, as broken home routers and captive portals serve it: A
queries get one address at once, AAAA queries never get any answer, other names do not
exist. Standard library only; meant for a network namespace's own loopback.

    dns_responder.py LISTEN_ADDRESS NAME IPV4_ADDRESS READY_FILE
"""
import socket
import struct
import sys

TYPE_A, TYPE_AAAA = 1, 28


def question(packet):
    """The query's name (lower case), type and the question section as sent."""
    labels, i = [], 12
    while packet[i]:
        length = packet[i]
        labels.append(packet[i + 1:i + 1 + length].decode("ascii", "replace"))
        i += length + 1
    qtype, _ = struct.unpack("!HH", packet[i + 1:i + 5])
    return ".".join(labels).lower(), qtype, packet[12:i + 5]


def main():
    listen, name, address, ready = sys.argv[1:5]
    name = name.lower().rstrip(".")
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind((listen, 53))
    open(ready, "w").close()
    while True:
        packet, peer = server.recvfrom(4096)
        try:
            qname, qtype, asked = question(packet)
        except (IndexError, struct.error):
            continue
        if qtype == TYPE_AAAA:
            continue
        ident, flags = struct.unpack("!HH", packet[:4])
        known = qname == name
        answers = b""
        if known and qtype == TYPE_A:
            answers = b"\xc0\x0c" + struct.pack("!HHIH", TYPE_A, 1, 0, 4) + socket.inet_aton(address)
        # Response, authoritative, recursion desired as asked, recursion available; NXDOMAIN
        # for any other name.
        flags = 0x8000 | 0x0400 | (flags & 0x0100) | 0x0080 | (0 if known else 3)
        header = struct.pack("!HHHHHH", ident, flags, 1, 1 if answers else 0, 0, 0)
        server.sendto(header + asked + answers, peer)


if __name__ == "__main__":
    main()
