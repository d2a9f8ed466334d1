#!/usr/bin/python3
"""The opt-in desktop notifications (notify=true) against a stand-in notification server on
the test's own session bus, with the program in the rig's network namespace (rig.py).

Every endpoint failing at once after the link went down gives one notification, not three,
and their recovery one that replaces it; a service that stops answering alone gives its own
notification once the new colour held two rounds, and its recovery replaces that one.

Usage: alerts_e2e.py PATH/TO/kelvostatus (as root; exit 77 when that or a tool is missing)
"""

import json
import os
import queue
import subprocess
import sys
import threading

from rig import HERE, PORTS, ROUND_END, WAIT, Failure, check, run

PROGRAM = os.path.abspath(sys.argv[1])


class Server:
    """The stand-in's Notify calls, in order."""

    def __init__(self, rig):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=rig.session_bus)
        self.proc = rig.spawn(["/usr/bin/python3", f"{HERE}/notification_stand_in.py"], env=env,
                              stdout=subprocess.PIPE)
        check(self.proc.stdout.readline().strip() == b"ready", "notification stand-in did not start")
        self.calls = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.calls.put(json.loads(line))

    def next(self, what):
        try:
            return self.calls.get(timeout=WAIT)
        except queue.Empty:
            raise Failure(f"no notification for {what}")

    def none_yet(self, what):
        check(self.calls.empty(), f"{what}: unexpected {self.calls.queue[0] if self.calls.queue else ''}")


def rounds_pass(log, count):
    """Waits until count more rounds have ended."""
    at = log.mark()
    for _ in range(count):
        at, _ = log.wait_for(ROUND_END, at, "the next round")
        at += 1


def body(rig):
    server = Server(rig)
    # Rounds every second, so that two in a row come quickly.
    log = rig.start_program(PROGRAM, "notify=true\n", {"KELVOSTATUS_TEST_REFRESH_INTERVAL": "1"})
    rounds_pass(log, 3)
    server.none_yet("steady green lights")
    # A bar follows along: one waybar line a round, over the program's own status interface.
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=rig.session_bus)
    bar = rig.spawn([PROGRAM, "--watch", "--waybar"], env=env, stdout=subprocess.PIPE, text=True)
    bar_lines = queue.Queue()
    threading.Thread(target=lambda: [bar_lines.put(json.loads(l)) for l in bar.stdout], daemon=True).start()

    rig.link("link", "set", "kc0", "down")
    rig.tell("nm 20")
    down = server.next("every endpoint failing")
    check(down["summary"] == "Every endpoint unreachable" and down["urgency"] == 2 and down["replaces"] == 0,
          f"one notification for all: {down}")
    check(down["app"] == "KelvoStatus", f"sent as KelvoStatus: {down}")
    rounds_pass(log, 3)
    server.none_yet("after the one notification for all")

    rig.link("link", "set", "kc0", "up")
    rig.tell("nm 70")
    up = server.next("every endpoint back")
    check(up["summary"] == "Every endpoint reachable again" and up["replaces"] == down["id"],
          f"recovery replaces the notification for all: {up}")
    rounds_pass(log, 3)
    server.none_yet("after the recovery")

    rig.listeners[0].kill()
    rig.listeners[0].wait()
    svc = server.next("the service refusing")
    check(svc["summary"] == "Service unreachable" and "192.0.2.2:7101" in svc["body"],
          f"the service's own notification: {svc}")
    rig.listeners[0] = rig.listen(PORTS[0])
    back = server.next("the service back")
    check(back["summary"] == "Service reachable again" and back["replaces"] == svc["id"],
          f"the service's recovery replaces its notification: {back}")
    check(rig.program.poll() is None, "the program still runs")
    classes = []
    while not bar_lines.empty():
        classes.append(bar_lines.get()["class"])
    check(classes[0] == "green" and "red" in classes and classes[-1] == "green" and len(classes) >= 10,
          f"one waybar line a round, red while the link was down: {classes}")



if __name__ == "__main__":
    sys.exit(run("alerts", body))
