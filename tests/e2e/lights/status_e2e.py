#!/usr/bin/python3
"""kelvostatus --status, --status --json and --watch --waybar against a stand-in for the
running program's status interface on the test's own session bus: the text, the exit status
by the worst light (3 with no program), one JSON object, one waybar line per update until the
program leaves the bus, and no control codes from the bus on the terminal.

Usage: status_e2e.py PATH/TO/kelvostatus (exit 77 without dbus-daemon or python3-gi)
"""

import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading

PROGRAM = os.path.abspath(sys.argv[1])
HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 15.0


def state(overall, pi_reachable, pi_host="pi.home.arpa"):
    lights = {"svc": "green", "k3s": "green" if pi_reachable else "yellow", "k3d": "green"}
    endpoint = lambda id, host, ok, ms, error=None: {  # noqa: E731
        "id": id, "host": host, "port": 6443 if id != "svc" else 443, "reachable": ok,
        "latencyMs": ms if ok else -1, "error": error}
    return json.dumps({
        "mode": "statusBar", "overall": overall, "round": 3, "updated": "2026-12-21T09:00:00Z",
        "lights": [{"id": k, "state": v, "tip": k} for k, v in lights.items()],
        "endpoints": [endpoint("svc", "svc.home.arpa", True, 12), endpoint("quokka", "quokka.home.arpa", True, 8),
                      endpoint("pi", pi_host, pi_reachable, 9, None if pi_reachable else "POSIX 111: ECONNREFUSED"),
                      endpoint("local", "localhost", True, 0)],
        "stamp": "2026-12-21 09:00:00 +00:00", "stampTip": "", "summary": "", "buttonTip": ""})


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def main():
    if not shutil.which("dbus-daemon") or subprocess.run(
            ["/usr/bin/python3", "-c", "from gi.repository import Gio"], capture_output=True).returncode:
        print("SKIP: needs dbus-daemon and python3-gi")
        return 77
    work = tempfile.mkdtemp(prefix="kelvo-status.")
    address = f"unix:path={work}/bus"
    with open(f"{work}/bus.conf", "w") as conf:
        conf.write(f"""<busconfig><type>session</type><listen>{address}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/>
<allow receive_sender="*"/></policy></busconfig>""")
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={work}/bus.conf", "--nofork"], stderr=subprocess.DEVNULL)
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address)
    env.pop("DISPLAY", None)
    procs = [bus]

    def run(*args):
        return subprocess.run([PROGRAM, *args], env=env, capture_output=True, text=True, timeout=WAIT)

    try:
        for _ in range(300):
            if os.path.exists(f"{work}/bus"):
                break
            threading.Event().wait(0.05)
        result = run("--status")
        check(result.returncode == 3 and result.stdout == "", f"no program: exit 3, got {result.returncode}")
        check("not running" in result.stderr, f"no program: {result.stderr!r}")
        result = run("--watch", "--waybar")
        check(result.returncode == 3 and json.loads(result.stdout)["class"] == "stopped",
              f"no program, waybar: {result.returncode} {result.stdout!r}")

        stand_in = subprocess.Popen(["/usr/bin/python3", f"{HERE}/status_stand_in.py", state("yellow", False)],
                                    env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        procs.append(stand_in)
        check(stand_in.stdout.readline().strip() == "ready", "stand-in did not start")

        result = run("--status")
        check(result.returncode == 1, f"yellow: exit 1, got {result.returncode} {result.stderr!r}")
        lines = result.stdout.splitlines()
        check(lines[0] == "KelvoStatus: yellow, 2026-12-21 09:00:00 +00:00 (round 3)", f"text: {lines}")
        check(any("pi.home.arpa:6443" in l and "unreachable: POSIX 111: ECONNREFUSED" in l for l in lines),
              f"text names the failing node: {lines}")
        result = run("--status", "--json")
        check(result.returncode == 1 and result.stdout.count("\n") == 1, f"json: {result.stdout!r}")
        check(json.loads(result.stdout)["overall"] == "yellow", f"json: {result.stdout!r}")

        # Control codes in a host from the bus reach the terminal escaped.
        stand_in.stdin.write(state("yellow", False, "pi\x1b]0;owned\x07") + "\n")
        stand_in.stdin.flush()
        check(stand_in.stdout.readline().strip() == "done", "stand-in took no state")
        result = run("--status")
        check("\x1b" not in result.stdout and "\x07" not in result.stdout and "pi\\x1B]0;owned\\x07" in result.stdout,
              f"escaped: {result.stdout!r}")

        watch = subprocess.Popen([PROGRAM, "--watch", "--waybar"], env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        procs.append(watch)
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(l) for l in watch.stdout], daemon=True).start()
        first = json.loads(lines.get(timeout=WAIT))
        check(first["class"] == "yellow" and first["alt"] == "yellow" and first["text"] == "K k3s", f"first: {first}")
        stand_in.stdin.write(state("green", True) + "\n")
        stand_in.stdin.flush()
        check(stand_in.stdout.readline().strip() == "done", "stand-in took no state")
        second = json.loads(lines.get(timeout=WAIT))
        check(second["class"] == "green" and second["text"] == "K", f"after the update: {second}")
        check("svc.home.arpa:443" in second["tooltip"], f"tooltip: {second}")
        stand_in.stdin.write("quit\n")
        stand_in.stdin.flush()
        last = json.loads(lines.get(timeout=WAIT))
        check(last["class"] == "stopped", f"when the program ends: {last}")
        check(watch.wait(WAIT) == 3, "the watch ends with the program, exit 3")
    except (Failure, queue.Empty, json.JSONDecodeError) as failure:
        print(f"FAIL: {failure!r}")
        return 1
    finally:
        for proc in reversed(procs):
            if proc.poll() is None:
                proc.terminate()
                proc.wait(5)
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
