#!/usr/bin/env python3
"""A name server that reads every query, writes down its name and type ("quokka.test A") and
answers none, except A queries for the names given with an address. Standard library only;
meant for a network namespace's own loopback.

    silent_nameserver.py LOG_FILE READY_FILE [NAME=IPV4_ADDRESS...]
"""
import socket
import struct
import sys

TYPES = {1: "A", 28: "AAAA"}


def main():
    log = open(sys.argv[1], "a", buffering=1)
    answers = dict(arg.lower().split("=", 1) for arg in sys.argv[3:])
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", 53))
    open(sys.argv[2], "w").close()
    while True:
        packet, peer = server.recvfrom(4096)
        labels, i = [], 12
        while i < len(packet) and packet[i]:
            labels.append(packet[i + 1:i + 1 + packet[i]].decode("ascii", "replace"))
            i += packet[i] + 1
        if i + 5 > len(packet):
            continue
        name = ".".join(labels).lower()
        qtype, _ = struct.unpack("!HH", packet[i + 1:i + 5])
        print(name, TYPES.get(qtype, qtype), file=log)
        if qtype != 1 or name not in answers:
            continue
        ident = packet[:2]
        header = ident + struct.pack("!HHHHH", 0x8180, 1, 1, 0, 0)
        record = b"\xc0\x0c" + struct.pack("!HHIH", 1, 1, 60, 4) + socket.inet_aton(answers[name])
        server.sendto(header + packet[12:i + 5] + record, peer)


main()
