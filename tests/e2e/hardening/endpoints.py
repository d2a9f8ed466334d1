#!/usr/bin/env python3
"""Loopback endpoints for the whole program: ready, refused and hanging listeners.

Writes a kelvo.properties for them into the folder given (as KelvoStatus/kelvo.properties),
prints "ready" once they listen, and serves until standard input closes or it is killed. The
number of connections the ready listener has taken stands in the file "accepted" there.
  endpoints.py CONFIG_HOME [--all-ready]
The four endpoints: svc ready, quokka refused, pi hanging (backlog full, never accepts, so the
probe runs into its timeout), local ready; with --all-ready all four are the ready listener.
"""

import os
import socket
import sys
import threading


def main():
    config_home = sys.argv[1]
    all_ready = "--all-ready" in sys.argv[2:]
    ready = socket.create_server(("127.0.0.1", 0), backlog=128)
    ready_port = ready.getsockname()[1]

    accepted_path = os.path.join(config_home, "accepted")

    def accept():
        accepted = 0
        while True:
            try:
                conn, _ = ready.accept()
                conn.close()
            except OSError:
                return
            accepted += 1
            with open(accepted_path + ".new", "w") as f:
                f.write(f"{accepted}\n")
            os.replace(accepted_path + ".new", accepted_path)

    threading.Thread(target=accept, daemon=True).start()

    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))
    refused_port = closed.getsockname()[1]
    closed.close()

    hanging = socket.socket()
    hanging.bind(("127.0.0.1", 0))
    hanging.listen(0)
    hanging_port = hanging.getsockname()[1]
    # The one queued connection fills the backlog: later connects get no answer.
    filler = socket.create_connection(("127.0.0.1", hanging_port))

    folder = os.path.join(config_home, "KelvoStatus")
    os.makedirs(folder, exist_ok=True)
    if all_ready:
        refused_port = hanging_port = ready_port
    with open(os.path.join(folder, "kelvo.properties"), "w") as f:
        f.write("\n".join([
            "# loopback endpoints",
            "svc.host=127.0.0.1",
            f"svc.port={ready_port}",
            "k3s.quokka.host=127.0.0.1",
            f"k3s.quokka.port={refused_port}",
            "k3s.pi.host=127.0.0.1",
            f"k3s.pi.port={hanging_port}",
            "k3d.local.host=127.0.0.1",
            f"k3d.local.port={ready_port}",
            "",
        ]))
    print("ready", flush=True)
    sys.stdin.read()
    filler.close()


if __name__ == "__main__":
    main()
