#!/usr/bin/env python3
"""Drives the real kelvostatus on the desktop that shell_e2e.sh started (DISPLAY is set).

The four endpoints point at loopback listeners opened here: one ready, one refused, one that
hangs until the probe times out, and one with a port outside 0..65535.
"""

import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

PROGRAM = sys.argv[1]
ARTIFACTS = os.environ.get("KELVO_ARTIFACTS", "/tmp")
WAIT = 30.0  # deadline for anything the program does after an input, generous for a heavily loaded machine

LAUNCH_LINES = [
    "Process started. Setting application delegate and running app loop…",
    "applicationDidFinishLaunching",
    "Activation policy set to .regular (starting in App Window mode)",
    "ServiceChecker created",
    "OverlayWindow initialized (borderless, transparent, accepts mouse moved events)",
    "OverlayWindowController created; computing initial frame/visibility",
    "MainWindowController created",
    "Status bar item created",
    "Global hotkey registered (Cmd+Opt+Shift+P) — toggle modes",
    "Starting ServiceChecker timer (interval: 30s)",
    "Switched to Application Window mode",
]
TO_STATUS_BAR = "Switched to Status Bar mode"
TO_APP_WINDOW = "Switched to Application Window mode"
CONFIG_CHANGE = "handleConfigChange → recomputeFrameAndVisibility"
SPACE_CHANGE = "spaceChanged → recomputeFrameAndVisibility"
ROUND_BEGIN = "ServiceChecker: begin refresh round"
ROUND_END = "ServiceChecker: refresh round complete → posting statusDidChangeNotification"
FORCED = "Overlay window forced visible at top of visible frame"
REGISTERED = "Global hotkey registered (Cmd+Opt+Shift+P) — toggle modes"
TAKEN = "Global hotkey Cmd+Opt+Shift+P is held by another program; trying again at each refresh"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(*args, check_rc=True):
    result = subprocess.run(args, capture_output=True, text=True, timeout=30)
    if check_rc and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def key(*combos):
    for combo in combos:
        run("xdotool", "key", combo)


def screenshot(name):
    path = os.path.join(ARTIFACTS, f"shell-{name}.png")
    run("import", "-window", "root", path)
    return path


def wait_until(predicate, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


class Listeners:
    """Loopback endpoints: ready, refused, hanging (backlog full, never accepts), invalid."""

    def __init__(self):
        self.ready = socket.create_server(("127.0.0.1", 0))
        self.ready_port = self.ready.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

        closed = socket.socket()
        closed.bind(("127.0.0.1", 0))
        self.refused_port = closed.getsockname()[1]
        closed.close()

        self.hanging = socket.socket()
        self.hanging.bind(("127.0.0.1", 0))
        self.hanging.listen(0)
        self.hanging_port = self.hanging.getsockname()[1]
        # The one queued connection fills the backlog: later connects get no answer.
        self.filler = socket.create_connection(("127.0.0.1", self.hanging_port))

        self.invalid_port = 70000

    def _accept(self):
        while True:
            try:
                conn, _ = self.ready.accept()
                conn.close()
            except OSError:
                return

    def properties(self):
        return "\n".join([
            "# loopback endpoints of the end-to-end test",
            "svc.host=127.0.0.1",
            f"svc.port={self.ready_port}",
            "k3s.quokka.host=127.0.0.1",
            f"k3s.quokka.port={self.refused_port}",
            "k3s.pi.host=127.0.0.1",
            f"k3s.pi.port={self.hanging_port}",
            "k3d.local.host=127.0.0.1",
            f"k3d.local.port={self.invalid_port}",
            "",
        ])


class App:
    def __init__(self, name, config_home, **extra_env):
        self.log_path = os.path.join(config_home, f"{name}.log")
        env = dict(os.environ, KELVOSTATUS_DEBUG="1", XDG_CONFIG_HOME=config_home, **extra_env)
        env.pop("QT_QPA_PLATFORM", None)
        self.log_file = open(self.log_path, "w")
        self.process = subprocess.Popen([PROGRAM], env=env, stdout=self.log_file, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def messages(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        out = []
        for line in lines:
            m = re.match(r"\[KelvoStatus\] \S+ (.*)$", line)
            if m:
                out.append(m.group(1))
        return out

    def count(self, message):
        return sum(1 for m in self.messages() if m == message)

    def wait_count(self, message, n, timeout=WAIT):
        wait_until(lambda: self.count(message) >= n, f"{n}× '{message}'", timeout)

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log_file.close()


def window_info(wid):
    out = run("xwininfo", "-id", str(wid), check_rc=False)
    info = {"id": wid}
    for label, field in [("Absolute upper-left X", "x"), ("Absolute upper-left Y", "y"),
                         ("Width", "w"), ("Height", "h")]:
        m = re.search(rf"{label}:\s+(-?\d+)", out)
        info[field] = int(m.group(1)) if m else 0
    info["mapped"] = "IsViewable" in out
    info["override"] = "Override Redirect State: yes" in out
    m = re.search(r'xwininfo: Window id: \S+ "(.*)"', out)
    info["name"] = m.group(1) if m else ""
    return info


def windows_of(pid):
    out = run("xdotool", "search", "--pid", str(pid), check_rc=False)
    return [window_info(int(w)) for w in out.split()]


def work_area(all_desktops=False):
    out = run("xprop", "-root", "-notype", "_NET_WORKAREA")
    values = [int(v) for v in re.findall(r"-?\d+", out.split("=", 1)[1])]
    return values if all_desktops else values[:4]


def is_main_window(w):
    return not w["override"] and w["name"] == "KelvoStatus" and w["w"] >= 720


def is_strip_window(w):
    """By name: the strip has no place or size until it is first shown."""
    return w["override"] and w["name"] == "KelvoStatus status strip"


class FollowsMainWindow:
    """The application window gets a new native window each time it comes back: `main` is the
    shown one, else the last one seen. Needs `app` and `_main`."""

    @property
    def main(self):
        shown = [w["id"] for w in windows_of(self.app.pid) if w["mapped"] and is_main_window(w)]
        if shown:
            self._main = shown[0]
        return self._main

    def wait_main(self, mapped, what):
        wait_until(lambda: window_info(self.main)["mapped"] == mapped,
                   f"{what} {'mapped' if mapped else 'unmapped'}")


class Desk(FollowsMainWindow):
    """The program's windows, found once by their shape and looked up again by id (the
    application window anew each time)."""

    def __init__(self, app):
        self.app = app
        found = wait_until(lambda: self._find(), "the overlay, main window, splash and tray icon")
        self.overlay, self._main, self.splash, self.tray = found

    def _find(self):
        wins = windows_of(self.app.pid)
        overlay = [w for w in wins if is_strip_window(w)]
        main = [w for w in wins if is_main_window(w)]
        splash = [w for w in wins if w["w"] == 520 and w["h"] == 360]
        # In the panel, at the top or the bottom of the 900-pixel screen.
        tray = [w for w in wins if w["mapped"] and w["w"] <= 48 and w["h"] <= 48 and (w["y"] < 30 or w["y"] > 850)]
        if overlay and main and splash and tray:
            return overlay[0]["id"], main[0]["id"], splash[0]["id"], tray[0]["id"]
        return None

    def info(self, wid):
        return window_info(wid)

    def menus(self):
        """Mapped pop-ups of the program other than the overlay and the tray icon."""
        return [w for w in windows_of(self.app.pid)
                if w["mapped"] and w["override"] and w["id"] not in (self.overlay, self.tray)]

    def wait_mapped(self, wid, mapped, what):
        wait_until(lambda: self.info(wid)["mapped"] == mapped, f"{what} {'mapped' if mapped else 'unmapped'}")

    def net_wm_state(self):
        return run("xprop", "-id", str(self.main), "_NET_WM_STATE", check_rc=False)

    def activate_main(self):
        run("xdotool", "windowactivate", "--sync", str(self.main), check_rc=False)
        wait_until(lambda: run("xdotool", "getactivewindow", check_rc=False).strip() == str(self.main),
                   "the main window to be active")

    def click(self, wid, x, y, button=1):
        run("xdotool", "mousemove", "--window", str(wid), str(x), str(y), "click", str(button))


def pixels(path, x, y, w, h):
    """(x, y, r, g, b) of a rectangle of a PNG, through ImageMagick's text output."""
    out = run("convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "txt:-")
    result = []
    for line in out.splitlines()[1:]:
        m = re.match(r"(\d+),(\d+):\s*\((\d+),(\d+),(\d+)", line)
        if m:
            px, py, r, g, b = map(int, m.groups())
            result.append((x + px, y + py, r, g, b))
    return result


def is_green(r, g, b):
    return g > 120 and g > r + 50 and g > b + 20


def is_red(r, g, b):
    return r > 150 and r > g + 80 and r > b + 80


def expect_switch(app, before, message, other):
    """Exactly one switch line, and none of the opposite one, after an input."""
    app.wait_count(message, before[message] + 1)
    time.sleep(0.4)
    check(app.count(message) == before[message] + 1, f"one '{message}' expected")
    check(app.count(other) == before[other], f"no '{other}' expected")


def toggle_requests(offsets_ms):
    """`kelvostatus --toggle` started at these times, as a desktop's shortcut runs it."""
    start = time.monotonic()
    started = []
    for offset in offsets_ms:
        delay = start + offset / 1000 - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        started.append(subprocess.Popen([PROGRAM, "--toggle"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
    for process in started:
        _, err = process.communicate(timeout=30)
        check(process.returncode == 0, f"--toggle ended with {process.returncode}: {err.decode().strip()}")


def switches(app):
    return app.count(TO_STATUS_BAR) + app.count(TO_APP_WINDOW)


def expect_switches(app, n, what, action):
    before = switches(app)
    action()
    wait_until(lambda: switches(app) >= before + n, f"{n} switches: {what}")
    time.sleep(1.5)  # a late request of the burst would switch within this time
    check(switches(app) == before + n, f"{what}: {switches(app) - before} switches, expected {n}")


def counts(app):
    return {m: app.count(m) for m in (TO_STATUS_BAR, TO_APP_WINDOW, CONFIG_CHANGE, SPACE_CHANGE, ROUND_BEGIN, FORCED)}


def main():
    stale = os.path.join(ARTIFACTS, "shell-failure.png")
    if os.path.exists(stale):
        os.remove(stale)
    listeners = Listeners()
    config_home = tempfile.mkdtemp(prefix="kelvo-e2e-config.")
    os.makedirs(os.path.join(config_home, "KelvoStatus"))
    with open(os.path.join(config_home, "KelvoStatus", "kelvo.properties"), "w") as f:
        f.write(listeners.properties())

    app = App("first", config_home)
    apps = [app]
    try:
        scenario(app, apps, listeners, config_home)
    except Exception:
        screenshot("failure")
        for a in apps:
            print(f"--- log of pid {a.pid} ---", file=sys.stderr)
            print("\n".join(a.messages()[-60:]), file=sys.stderr)
        raise
    finally:
        for a in apps:
            a.stop()
    print("shell end-to-end: all checks passed")


def scenario(app, apps, listeners, config_home):
    launched_at = time.monotonic()
    # Launch: every line of the sequence once, in order; then the window up, the overlay down.
    app.wait_count(TO_APP_WINDOW, 1)
    messages = app.messages()
    positions = []
    for line in LAUNCH_LINES:
        check(line in messages, f"launch line missing: {line}")
        positions.append(messages.index(line))
    check(positions == sorted(positions), f"launch lines out of order: {positions}")
    check(messages.count("Starting ServiceChecker timer (interval: 30s)") == 1, "one timer start")

    desk = Desk(app)
    check(desk.info(desk.main)["mapped"], "main window shown after launch")
    check(not desk.info(desk.overlay)["mapped"], "overlay hidden after launch")
    check(desk.info(desk.splash)["mapped"], "splash shown at launch")
    check("_NET_WM_STATE_SKIP_TASKBAR" not in desk.net_wm_state(), "regular: window listed in the taskbar")
    screenshot("launch-splash")

    # The splash closes itself after 5 s; the first round is in by then.
    wait_until(lambda: not desk.info(desk.splash)["mapped"], "the splash to close", timeout=12)
    app.wait_count(ROUND_END, 1)
    log = "\n".join(app.messages())
    check(f"tcpPing: READY 127.0.0.1:{listeners.ready_port}" in log, "ready endpoint reached")
    check(re.search(rf"FAILED 127\.0\.0\.1:{listeners.refused_port} .*111", log), "refused endpoint fails at once")
    check(f"timeout reached for 127.0.0.1:{listeners.hanging_port}" in log, "hanging endpoint times out")
    check(f"attempting 127.0.0.1:{listeners.invalid_port}" not in log, "out-of-range port never probed")
    check(f"ServiceChecker: k3d.local.port: invalid port {listeners.invalid_port}; not probing" in log,
          "the log says why the out-of-range port is not probed")

    main_win = desk.info(desk.main)
    shot = screenshot("window")
    lamp_column = pixels(shot, main_win["x"], main_win["y"], 70, main_win["h"])
    greens = [p for p in lamp_column if is_green(*p[2:])]
    reds = [p for p in lamp_column if is_red(*p[2:])]
    check(greens, "a green lamp (service) in the window")
    check(len(reds) > len(greens), "red lamps (k3s, local) in the window")
    # Hovering the service row's text shows its tool tip (Qt shows tips in the active window).
    desk.activate_main()
    gx = sum(p[0] for p in greens) // len(greens)
    gy = sum(p[1] for p in greens) // len(greens)
    run("xdotool", "mousemove", str(gx + 60), str(gy))
    wait_until(lambda: desk.menus(), "the lamp's tool tip")
    screenshot("window-tooltip")
    run("xdotool", "mousemove", "700", "880")
    wait_until(lambda: not desk.menus(), "the tool tip to go")

    # The hot key while the application window has focus: exactly one switch.
    desk.activate_main()
    before = counts(app)
    key("ctrl+alt+shift+p")
    expect_switch(app, before, TO_STATUS_BAR, TO_APP_WINDOW)
    desk.wait_main(False, "main window")
    desk.wait_mapped(desk.overlay, True, "overlay")
    area = work_area()
    overlay = desk.info(desk.overlay)
    check((overlay["x"], overlay["y"], overlay["w"], overlay["h"]) == (0, area[1], 1440, 28),
          f"overlay right under the panel: {overlay}, work area {area}")
    screenshot("status-bar-mode")

    # The tray's window toggle shows the window without a full switch, so the policy stays
    # accessory: the window is up but not listed in the taskbar. (A withdrawn window's state is
    # the window manager's to drop, so it is looked at while mapped.) The hot key then makes the
    # switch to status-bar mode whole again.
    desk.click(desk.tray, 12, 12, button=3)
    wait_until(lambda: desk.menus(), "the tray menu")
    key("Down", "Down", "Return")
    desk.wait_main(True, "main window shown from the tray menu")
    wait_until(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in desk.net_wm_state(),
               "accessory: the window not listed in the taskbar")
    before = counts(app)
    key("ctrl+alt+shift+p")
    expect_switch(app, before, TO_STATUS_BAR, TO_APP_WINDOW)
    desk.wait_mapped(desk.overlay, True, "overlay")

    # Other combinations do nothing.
    before = counts(app)
    key("ctrl+alt+p", "ctrl+shift+p", "super+ctrl+alt+shift+p", "ctrl+alt+shift+o")
    time.sleep(0.8)
    check(counts(app)[TO_APP_WINDOW] == before[TO_APP_WINDOW], "only the exact combination toggles")

    # Another desktop: the overlay is recomputed and stays put.
    before = counts(app)
    run("wmctrl", "-s", "1")
    app.wait_count(SPACE_CHANGE, before[SPACE_CHANGE] + 1)
    time.sleep(0.3)
    overlay = desk.info(desk.overlay)
    check(overlay["mapped"] and overlay["y"] == area[1], f"overlay kept on desktop 2: {overlay}")
    screenshot("status-bar-desktop2")
    run("wmctrl", "-s", "0")
    app.wait_count(SPACE_CHANGE, before[SPACE_CHANGE] + 2)

    # A smaller work area moves the overlay below it; the old one brings it back.
    original = ", ".join(str(v) for v in work_area(all_desktops=True))
    before = counts(app)
    run("xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", "0, 40, 1440, 860")
    app.wait_count(CONFIG_CHANGE, before[CONFIG_CHANGE] + 1)
    wait_until(lambda: desk.info(desk.overlay)["y"] == 40, "the overlay to follow the work area")
    run("xprop", "-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", original)
    wait_until(lambda: desk.info(desk.overlay)["y"] == area[1], "the overlay to return under the panel")

    # The tray icon's left click in status-bar mode forces the overlay up; the mode stays.
    before = counts(app)
    desk.click(desk.tray, 12, 12)
    app.wait_count(FORCED, before[FORCED] + 1)
    check(counts(app)[TO_APP_WINDOW] == before[TO_APP_WINDOW], "left click changes no mode")

    # The strip's button (its only click-taking part, at the right end) toggles back.
    overlay = desk.info(desk.overlay)
    shot = screenshot("strip")
    row = pixels(shot, 0, overlay["y"] + overlay["h"] // 2, 1440, 1)
    desktop_rgb = row[0][2:]
    strip = [p[0] for p in row if p[2:] != desktop_rgb]
    check(strip, "the strip is drawn")
    before = counts(app)
    for dx in range(10, 60, 4):  # the button sits a few pixels in from the strip's right end
        desk.click(desk.overlay, max(strip) - dx, overlay["h"] // 2)
        time.sleep(0.25)
        if app.count(TO_APP_WINDOW) > before[TO_APP_WINDOW]:
            break
    expect_switch(app, before, TO_APP_WINDOW, TO_STATUS_BAR)
    desk.wait_main(True, "main window")
    desk.wait_mapped(desk.overlay, False, "overlay")
    wait_until(lambda: "_NET_WM_STATE_SKIP_TASKBAR" not in desk.net_wm_state(), "the window back in the taskbar")

    # The window's "_" button, bottom left beside the refresh button.
    main_win = desk.info(desk.main)
    before = counts(app)
    desk.click(desk.main, 64, main_win["h"] - 20)
    expect_switch(app, before, TO_STATUS_BAR, TO_APP_WINDOW)
    desk.wait_main(False, "main window")

    # The hot key while another application is in front, and with NumLock on.
    other = subprocess.Popen(["xmessage", "-name", "other-application", "another application"],
                             stderr=subprocess.DEVNULL)
    try:
        other_window = wait_until(lambda: run("xdotool", "search", "--classname", "other-application",
                                                     check_rc=False).split(),
                                  "another application's window")[-1]
        run("xdotool", "windowactivate", "--sync", other_window, check_rc=False)
        wait_until(lambda: run("xdotool", "getactivewindow", check_rc=False).strip() == other_window,
                   "the other application in front")
        screenshot("other-application")
        before = counts(app)
        key("Num_Lock")
        key("ctrl+alt+shift+p")
        key("Num_Lock")
        expect_switch(app, before, TO_APP_WINDOW, TO_STATUS_BAR)
        desk.wait_main(True, "main window")
    finally:
        other.terminate()
        other.wait()

    # Left click in application-window mode brings a minimised window back.
    run("xdotool", "windowminimize", "--sync", str(desk.main), check_rc=False)
    desk.wait_main(False, "minimised main window")
    desk.click(desk.tray, 12, 12)
    desk.wait_main(True, "main window after the tray click")

    # Right click: the menu; its second item hides the window without a full switch.
    desk.click(desk.tray, 12, 12, button=3)
    wait_until(lambda: desk.menus(), "the tray menu")
    screenshot("tray-menu")
    before = counts(app)
    key("Down", "Down", "Return")
    desk.wait_main(False, "main window hidden from the tray menu")
    time.sleep(0.3)
    after = counts(app)
    check(after[TO_STATUS_BAR] == before[TO_STATUS_BAR] and after[TO_APP_WINDOW] == before[TO_APP_WINDOW],
          "the tray's window toggle is no full switch")
    check(not desk.info(desk.overlay)["mapped"], "overlay stays hidden")
    # The mode became status bar, so the hot key now brings the application window back.
    key("ctrl+alt+shift+p")
    expect_switch(app, before, TO_APP_WINDOW, TO_STATUS_BAR)
    desk.wait_main(True, "main window")

    # Ctrl+R posts one round; kept clear of the 30-second timer's rounds.
    while (time.monotonic() - launched_at) % 30 > 25 or (time.monotonic() - launched_at) % 30 < 4:
        time.sleep(0.5)
    desk.activate_main()
    before = counts(app)
    key("ctrl+r")
    app.wait_count(ROUND_BEGIN, before[ROUND_BEGIN] + 1)
    time.sleep(1.0)
    check(app.count(ROUND_BEGIN) == before[ROUND_BEGIN] + 1, "one round per Ctrl+R")
    check(counts(app)[TO_STATUS_BAR] == before[TO_STATUS_BAR], "refresh changes no mode")

    # The application menu, with the toggle item titled for application-window mode.
    desk.click(desk.main, 20, 10)
    wait_until(lambda: desk.menus(), "the Kelvo menu")
    screenshot("app-menu")
    key("Escape")
    wait_until(lambda: not desk.menus(), "the Kelvo menu to close")

    # A new keyboard layout reaches handleConfigChange; moving p to another key moves the grab.
    before = counts(app)
    run("setxkbmap", "-layout", "us,de")
    app.wait_count(CONFIG_CHANGE, before[CONFIG_CHANGE] + 1)
    run("setxkbmap", "-layout", "us")
    keycode_p = int(re.search(r"keycode\s+(\d+) = p P", run("xmodmap", "-pke")).group(1))
    spare = 248 if keycode_p != 248 else 247
    run("xmodmap", "-e", f"keycode {spare} = p P", "-e", f"keycode {keycode_p} =")
    try:
        time.sleep(0.5)
        before = counts(app)
        key("ctrl+alt+shift+p")
        expect_switch(app, before, TO_STATUS_BAR, TO_APP_WINDOW)
    finally:
        run("xmodmap", "-e", f"keycode {keycode_p} = p P", "-e", f"keycode {spare} =")
    time.sleep(0.5)
    before = counts(app)
    key("ctrl+alt+shift+p")
    expect_switch(app, before, TO_APP_WINDOW, TO_STATUS_BAR)

    # A while without any key for p: once p is back, so is the grab.
    run("xmodmap", "-e", f"keycode {keycode_p} =")
    try:
        time.sleep(0.5)
    finally:
        run("xmodmap", "-e", f"keycode {keycode_p} = p P")
    time.sleep(0.5)
    before = counts(app)
    key("ctrl+alt+shift+p")
    expect_switch(app, before, TO_STATUS_BAR, TO_APP_WINDOW)
    before = counts(app)
    key("ctrl+alt+shift+p")
    expect_switch(app, before, TO_APP_WINDOW, TO_STATUS_BAR)

    # A plain second start in the same session (the desktop's session bus) hands over to the
    # first and ends.
    handover = App("handover", config_home)
    apps.append(handover)
    wait_until(lambda: not handover.alive(), "the second start to hand over")
    check(handover.process.returncode == 0, f"the second start ended with {handover.process.returncode}")
    check("applicationDidFinishLaunching" not in handover.messages(), "the second start launched nothing")

    # A held key through the desktop's shortcut runs --toggle on every repeat: one request, the
    # first repeat 600 ms later, then one every 40 ms. Each burst is one switch; requests 1 s
    # apart are two presses.
    held = [0, 600] + list(range(640, 1601, 40))
    time.sleep(0.7)  # a request soon after the grab's last press would be that press again
    for what in ("a held key's burst of --toggle", "a second hold"):
        expect_switches(app, 1, what, lambda: toggle_requests(held))
    expect_switches(app, 2, "two --toggle 1 s apart", lambda: toggle_requests([0, 1000]))

    # A layout without the letter p: the key that types P in a Latin layout is the hot key.
    before = counts(app)
    run("setxkbmap", "ru")
    app.wait_count(CONFIG_CHANGE, before[CONFIG_CHANGE] + 1)
    try:
        time.sleep(0.5)
        check(re.search(r"keycode\s+\d+ = p P", run("xmodmap", "-pke")) is None, "the ru layout has no p")
        before = counts(app)
        key("ctrl+alt+shift+Cyrillic_ze")
        expect_switch(app, before, TO_STATUS_BAR, TO_APP_WINDOW)
    finally:
        run("setxkbmap", "us")
    time.sleep(0.5)
    before = counts(app)
    key("ctrl+alt+shift+p")
    expect_switch(app, before, TO_APP_WINDOW, TO_STATUS_BAR)

    # A second program without a session bus while the first holds the grab: it says the key is
    # taken and runs on without it; once the first has quit, its next round takes the key.
    second = App("second", config_home, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus",
                 KELVOSTATUS_TEST_REFRESH_INTERVAL="1")
    apps.append(second)
    second.wait_count(TO_APP_WINDOW, 1)
    check(TAKEN in second.messages(), "the second program does not say the hot key is taken")
    check(REGISTERED not in second.messages(), "the second program says it registered a hot key it has not")
    before, before_second = counts(app), counts(second)
    key("ctrl+alt+shift+p")
    expect_switch(app, before, TO_STATUS_BAR, TO_APP_WINDOW)
    check(counts(second)[TO_STATUS_BAR] == before_second[TO_STATUS_BAR], "the second program has no hot key")
    check(second.alive(), "the second program keeps running")
    screenshot("two-programs")
    key("ctrl+alt+shift+p")
    desk.wait_main(True, "main window")

    # Ctrl+Q in the application window quits.
    desk.activate_main()
    key("ctrl+q")
    wait_until(lambda: not app.alive(), "the program to quit")
    check(app.process.returncode == 0, f"exit status {app.process.returncode} after Ctrl+Q")

    second.wait_count(REGISTERED, 1)
    check(second.count(TAKEN) == 1, "the taken hot key is said once, not at every round")
    before_second = counts(second)
    key("ctrl+alt+shift+p")
    expect_switch(second, before_second, TO_STATUS_BAR, TO_APP_WINDOW)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
