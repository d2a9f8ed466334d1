#!/usr/bin/python3
"""A fresh round after a network change and after a resume, in network namespaces of the
test's own with stand-ins for NetworkManager and logind on a private system bus.

The program runs in the rig's client namespace (rig.py). Its link goes down and up, loses its
address and gets it back; each time the stand-in NetworkManager reports the change as the
real one does, and the program must log one "network changed → refresh" and show the new
state at the end of that round. logind's
PrepareForSleep(false) must give "resumed → refresh". How long after each change the lights
were fresh is printed (and written to $KELVO_ARTIFACTS/fresh-delays.txt).

Usage: fresh_e2e.py PATH/TO/kelvostatus (as root; exit 77 when that or a tool is missing)
"""

import json
import os
import sys
import time

from rig import ARTIFACTS, CLIENT, check, round_results, run

PROGRAM = os.path.abspath(sys.argv[1])
REFRESH_NET = "ServiceChecker: network changed → refresh"
REFRESH_RESUME = "ServiceChecker: resumed → refresh"


def fresh_after(log, change, refresh_line, expect_reachable, name):
    """Applies change; the program must log refresh_line once and end that round with every
    endpoint's new state. Returns the seconds from the change to the round's end."""
    start = log.mark()
    changed_at = time.monotonic()
    change()
    at, _ = log.wait_for(refresh_line, start, f"the refresh after {name}")
    reachable, arrived = round_results(log, at)
    check(reachable == [expect_reachable] * 4, f"after {name}: results {reachable}")
    return arrived - changed_at, at


def body(rig):
    delays = {}
    log = rig.start_program(PROGRAM)
    log.wait_for("Network changes watched through the networkmanager backend", 0, "the network watch")
    reachable, _ = round_results(log, 0)
    check(reachable == [True] * 4, f"first round: {reachable}")

    def link_down():
        rig.link("link", "set", "kc0", "down")
        rig.tell("nm 20")

    delays["link down"], _ = fresh_after(log, link_down, REFRESH_NET, False, "link down")
    # What a bar asks now is fresh too.
    status = rig.ask(PROGRAM, "--status", "--json")
    check(status.returncode == 2, f"--status after link down: exit {status.returncode} {status.stderr!r}")
    state = json.loads(status.stdout)
    check(state["overall"] == "red" and not any(e["reachable"] for e in state["endpoints"]),
          f"--status after link down: {status.stdout}")

    # NetworkManager goes through several states on its way up: one burst, one round.
    def link_up():
        rig.link("link", "set", "kc0", "up")
        rig.tell("nm-burst 40 50 60 70")

    delays["link up"], at = fresh_after(log, link_up, REFRESH_NET, True, "link up")
    status = rig.ask(PROGRAM, "--status")
    check(status.returncode == 0 and status.stdout.startswith("KelvoStatus: green"),
          f"--status after link up: exit {status.returncode} {status.stdout!r} {status.stderr!r}")

    def address_gone():
        rig.link("addr", "flush", "dev", "kc0")
        rig.tell("nm 20")

    fresh_after(log, address_gone, REFRESH_NET, False, "address removed")

    def address_added():
        rig.link("addr", "add", f"{CLIENT}/24", "dev", "kc0")
        rig.tell("nm 70")

    delays["address added"], _ = fresh_after(log, address_added, REFRESH_NET, True, "address added")

    # The same state again is no change; the next refresh is the resume's.
    def resume():
        rig.tell("nm 70")
        rig.tell("sleep")
        rig.tell("wake")

    start = log.mark()
    delays["resume"], at = fresh_after(log, resume, REFRESH_RESUME, True, "resume")
    check(REFRESH_NET not in log.between(start, at), "a repeated state is no network change")

    refreshes = [m for m in log.between(0, log.mark()) if m in (REFRESH_NET, REFRESH_RESUME)]
    check(len(refreshes) == 5, f"one refresh per change, burst included: {refreshes}")
    check(rig.program.poll() is None, "the program still runs")

    report = "\n".join(f"fresh {seconds * 1000:.0f} ms after {what}" for what, seconds in delays.items())
    print(report)
    with open(os.path.join(ARTIFACTS, "fresh-delays.txt"), "w") as f:
        f.write(report + "\n")


if __name__ == "__main__":
    sys.exit(run("fresh", body))
