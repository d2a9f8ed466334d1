#!/usr/bin/python3
"""A fresh round after a network change and after a resume, in network namespaces of the
test's own with stand-ins for NetworkManager and logind on a private system bus.

The program runs in a client namespace whose one link (a veth) leads to a server namespace
with four listeners at 192.0.2.2 (documentation range: nothing leaves the machine). The
link goes down and up, loses its address and gets it back; each time the stand-in
NetworkManager reports the change as the real one does, and the program must log one
"network changed → refresh" and show the new state at the end of that round. logind's
PrepareForSleep(false) must give "resumed → refresh". How long after each change the lights
were fresh is printed (and written to $KELVO_ARTIFACTS/fresh-delays.txt).

Usage: fresh_e2e.py PATH/TO/kelvostatus (as root; exit 77 when that or a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM = os.path.abspath(sys.argv[1])
HERE = os.path.dirname(os.path.abspath(__file__))
ARTIFACTS = os.environ.get("KELVO_ARTIFACTS", "/tmp")
WAIT = 15.0
SERVER = "192.0.2.2"
CLIENT = "192.0.2.1"
PORTS = [7101, 7102, 7103, 7104]
REFRESH_NET = "ServiceChecker: network changed → refresh"
REFRESH_RESUME = "ServiceChecker: resumed → refresh"
ROUND_BEGIN = "ServiceChecker: begin refresh round"
ROUND_END = "ServiceChecker: refresh round complete → posting statusDidChangeNotification"

LISTENER = r"""
import socket, sys, threading
def serve(port):
    s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("0.0.0.0", port)); s.listen(16)
    while True:
        c, _ = s.accept(); c.close()
for p in sys.argv[1:]:
    threading.Thread(target=serve, args=(int(p),), daemon=True).start()
print("listening", flush=True)
threading.Event().wait()
"""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def sh(*args):
    subprocess.run(args, check=True, capture_output=True, timeout=30)


def skip_reason():
    if os.geteuid() != 0:
        return "needs root for network namespaces"
    for tool in ("ip", "dbus-daemon"):
        if not shutil.which(tool):
            return f"{tool} is missing"
    if subprocess.run(["/usr/bin/python3", "-c", "from gi.repository import Gio"], capture_output=True).returncode:
        return "python3-gi is missing"
    return None


class Log:
    """The program's standard output, each line with the time it arrived."""

    def __init__(self, stream):
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for raw in stream:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            # "[KelvoStatus] 2026-…Z message"
            parts = line.split(" ", 2)
            message = parts[2] if len(parts) == 3 and parts[0] == "[KelvoStatus]" else line
            with self.cond:
                self.lines.append((time.monotonic(), message))
                self.cond.notify_all()

    def mark(self):
        with self.cond:
            return len(self.lines)

    def wait_for(self, text, start, what, timeout=WAIT):
        """The first line from index start that contains text: (index, arrival time)."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for i in range(start, len(self.lines)):
                    if text in self.lines[i][1]:
                        return i, self.lines[i][0]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failure(f"timed out waiting for {what} ({text!r})")
                self.cond.wait(left)

    def between(self, start, end):
        with self.cond:
            return [m for _, m in self.lines[start:end]]


class Rig:
    def __init__(self, work):
        self.work = work
        tag = str(os.getpid())
        self.client, self.server = f"kelvo-c{tag}", f"kelvo-s{tag}"
        self.procs = []

    def start(self):
        sh("ip", "netns", "add", self.client)
        sh("ip", "netns", "add", self.server)
        sh("ip", "link", "add", "kc0", "netns", self.client, "type", "veth", "peer", "name", "ks0", "netns", self.server)
        for ns, dev, addr in ((self.client, "kc0", CLIENT), (self.server, "ks0", SERVER)):
            sh("ip", "-n", ns, "link", "set", "lo", "up")
            sh("ip", "-n", ns, "addr", "add", f"{addr}/24", "dev", dev)
            sh("ip", "-n", ns, "link", "set", dev, "up")
        listener = self.spawn(["ip", "netns", "exec", self.server, "/usr/bin/python3", "-c", LISTENER]
                              + [str(p) for p in PORTS], stdout=subprocess.PIPE)
        check(listener.stdout.readline().strip() == b"listening", "listeners did not start")

        # Both buses without service files: nothing is started on demand behind the test.
        for kind in ("system", "session"):
            address = f"unix:path={self.work}/{kind}_bus"
            with open(f"{self.work}/{kind}.conf", "w") as conf:
                conf.write(f"""<busconfig><type>{kind}</type><listen>{address}</listen>
<auth>EXTERNAL</auth><policy context="default"><allow user="*"/><allow own="*"/>
<allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>""")
            self.spawn(["dbus-daemon", f"--config-file={self.work}/{kind}.conf", "--nofork"],
                       stderr=open(f"{self.work}/{kind}_bus.log", "w"))
            setattr(self, f"{kind}_bus", address)
        for path in ("system_bus", "session_bus"):
            deadline = time.monotonic() + WAIT
            while not os.path.exists(f"{self.work}/{path}"):
                check(time.monotonic() < deadline, f"{path} did not appear")
                time.sleep(0.05)

        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.system_bus)
        self.stand_ins = self.spawn(["/usr/bin/python3", f"{HERE}/system_stand_ins.py"], env=env,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        check(self.stand_ins.stdout.readline().strip() == b"ready", "stand-ins did not start")

    def spawn(self, args, **kwargs):
        proc = subprocess.Popen(args, **kwargs)
        self.procs.append(proc)
        return proc

    def tell(self, line):
        self.stand_ins.stdin.write((line + "\n").encode())
        self.stand_ins.stdin.flush()
        check(self.stand_ins.stdout.readline().strip() == b"done", f"stand-ins did not take {line!r}")

    def link(self, *args):
        sh("ip", "-n", self.client, *args)

    def start_program(self):
        config = f"{self.work}/config/KelvoStatus"
        os.makedirs(config)
        with open(f"{config}/kelvo.properties", "w") as f:
            keys = ["svc", "k3s.quokka", "k3s.pi", "k3d.local"]
            for key, port in zip(keys, PORTS):
                f.write(f"{key}.host={SERVER}\n{key}.port={port}\n")
        runtime = f"{self.work}/runtime"
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, KELVOSTATUS_DEBUG="1", QT_QPA_PLATFORM="offscreen",
                   XDG_CONFIG_HOME=f"{self.work}/config", XDG_RUNTIME_DIR=runtime,
                   DBUS_SYSTEM_BUS_ADDRESS=self.system_bus, DBUS_SESSION_BUS_ADDRESS=self.session_bus)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.program = self.spawn(["ip", "netns", "exec", self.client, PROGRAM], env=env,
                                  stdout=subprocess.PIPE, stderr=open(f"{self.work}/stderr", "w"))
        return Log(self.program.stdout)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        for ns in (self.client, self.server):
            subprocess.run(["ip", "netns", "del", ns], capture_output=True)


def round_results(log, start):
    """The reachability of each endpoint in the first whole round after index start, and the
    arrival time of its end."""
    begin, _ = log.wait_for(ROUND_BEGIN, start, "a round to begin")
    end, arrived = log.wait_for(ROUND_END, begin, "the round to end")
    results = [m for m in log.between(begin, end) if m.startswith("tcpPing: finishOnce(")]
    check(len(results) == 4, f"four results in the round, got {results}")
    return ["ok=true" in r for r in results], arrived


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


def main():
    reason = skip_reason()
    if reason:
        print(f"SKIP: {reason}")
        return 77
    work = tempfile.mkdtemp(prefix="kelvo-fresh.")
    rig = Rig(work)
    delays = {}
    try:
        rig.start()
        log = rig.start_program()
        log.wait_for("Network changes watched through the networkmanager backend", 0, "the network watch")
        reachable, _ = round_results(log, 0)
        check(reachable == [True] * 4, f"first round: {reachable}")

        def link_down():
            rig.link("link", "set", "kc0", "down")
            rig.tell("nm 20")

        delays["link down"], _ = fresh_after(log, link_down, REFRESH_NET, False, "link down")

        # NetworkManager goes through several states on its way up: one burst, one round.
        def link_up():
            rig.link("link", "set", "kc0", "up")
            rig.tell("nm-burst 40 50 60 70")

        delays["link up"], at = fresh_after(log, link_up, REFRESH_NET, True, "link up")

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
    except Failure as failure:
        print(f"FAIL: {failure}")
        with open(f"{work}/stderr") as err:
            sys.stdout.write(err.read()[-2000:])
        return 1
    finally:
        rig.stop()
        shutil.rmtree(work, ignore_errors=True)
    report = "\n".join(f"fresh {seconds * 1000:.0f} ms after {what}" for what, seconds in delays.items())
    print(report)
    with open(os.path.join(ARTIFACTS, "fresh-delays.txt"), "w") as f:
        f.write(report + "\n")
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
