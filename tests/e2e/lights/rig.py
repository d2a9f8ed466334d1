"""The rig of the lights' end-to-end tests: a client network namespace for the program whose
one link (a veth) leads to a server namespace with four listeners at 192.0.2.2 (documentation
range: nothing leaves the machine), private system and session buses, and stand-ins for
NetworkManager and logind on the system bus."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ARTIFACTS = os.environ.get("KELVO_ARTIFACTS", "/tmp")
WAIT = 15.0
SERVER = "192.0.2.2"
CLIENT = "192.0.2.1"
PORTS = [7101, 7102, 7103, 7104]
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
        self.listeners = [self.listen(port) for port in PORTS]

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

    def listen(self, port):
        """A listener in the server namespace that accepts and closes; kill it to refuse."""
        listener = self.spawn(["ip", "netns", "exec", self.server, "/usr/bin/python3", "-c", LISTENER, str(port)],
                              stdout=subprocess.PIPE)
        check(listener.stdout.readline().strip() == b"listening", f"listener on {port} did not start")
        return listener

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

    def start_program(self, program, properties="", env=None):
        config = f"{self.work}/config/KelvoStatus"
        os.makedirs(config)
        with open(f"{config}/kelvo.properties", "w") as f:
            keys = ["svc", "k3s.quokka", "k3s.pi", "k3d.local"]
            for key, port in zip(keys, PORTS):
                f.write(f"{key}.host={SERVER}\n{key}.port={port}\n")
            f.write(properties)
        runtime = f"{self.work}/runtime"
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, **(env or {}), KELVOSTATUS_DEBUG="1", QT_QPA_PLATFORM="offscreen",
                   XDG_CONFIG_HOME=f"{self.work}/config", XDG_RUNTIME_DIR=runtime,
                   DBUS_SYSTEM_BUS_ADDRESS=self.system_bus, DBUS_SESSION_BUS_ADDRESS=self.session_bus)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.program = self.spawn(["ip", "netns", "exec", self.client, program], env=env,
                                  stdout=subprocess.PIPE, stderr=open(f"{self.work}/stderr", "w"))
        return Log(self.program.stdout)

    def ask(self, program, *args):
        """kelvostatus with args, as a user's shell on the program's session bus would run it."""
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session_bus)
        env.pop("DISPLAY", None)
        return subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=WAIT)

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


def run(name, body):
    """Runs body(rig) on a started rig: exit status 0 on success, 1 on a Failure (with the
    program's last standard error), 77 when the machine cannot host the rig."""
    reason = skip_reason()
    if reason:
        print(f"SKIP: {reason}")
        return 77
    work = tempfile.mkdtemp(prefix=f"kelvo-{name}.")
    rig = Rig(work)
    try:
        rig.start()
        body(rig)
    except Failure as failure:
        print(f"FAIL: {failure}")
        if os.path.exists(f"{work}/stderr"):
            with open(f"{work}/stderr") as err:
                sys.stdout.write(err.read()[-2000:])
        return 1
    finally:
        rig.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("PASS")
    return 0
