#!/usr/bin/python3
"""Reads the real kelvostatus through the AT-SPI tree, as a screen reader does, and drives it
from the keyboard (accessibility_e2e.sh started the desktop and the accessibility bus).

The service and the quokka node point at a loopback listener opened here, the pi node and the
local cluster at a refused port; closing the listener turns two lights red.
"""

import os
import socket
import subprocess
import sys
import tempfile
import time
import unicodedata

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

PROGRAM = sys.argv[1]
ARTIFACTS = sys.argv[2]
WAIT = 15.0
ROUND_END = "ServiceChecker: refresh round complete"
BIDI_CONTROLS = {chr(c) for c in (0x200E, 0x200F, *range(0x202A, 0x202F), *range(0x2066, 0x206A))}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def pump():
    """Lets the client library deliver the events it has read."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_until(predicate, what, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while True:
        pump()
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=30, check=True).stdout


def key(combo):
    """Presses a combination as a hand does: the modifiers held down around the key."""
    *modifiers, last = combo.split("+")
    if not modifiers:
        run("xdotool", "key", last)
        return
    held = "+".join(modifiers)
    run("xdotool", "keydown", held, "sleep", "0.05", "key", last, "sleep", "0.05", "keyup", held)


def screenshot(name):
    run("import", "-window", "root", os.path.join(ARTIFACTS, f"accessibility-{name}.png"))


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "kelvostatus":
            return app
    return None


def nodes(root):
    """Every object below root with its role, name and top-level window's name. Roles are compared
    as Atspi.Role values: their names change between AT-SPI releases ("push button" became
    "button" in 2.56)."""
    found = []

    def walk(node, top):
        try:
            role = node.get_role()
            name = node.get_name()
        except GLib.Error:
            return  # gone meanwhile
        found.append((node, role, name, top))
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                walk(child, name if top is None and node is not root else top)

    walk(root, None)
    return found


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def lamps(app, window):
    """The names of the three lamps in a window ("KelvoStatus" or the strip's)."""
    return [name for _, role, name, top in nodes(app) if role == Atspi.Role.IMAGE and top == window and "cluster" in name
            or role == Atspi.Role.IMAGE and top == window and name.startswith("Service ")]


def main():
    work = tempfile.mkdtemp(prefix="kelvo-a11y-e2e.")
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    port = listener.getsockname()[1]
    os.makedirs(os.path.join(work, "KelvoStatus"))
    with open(os.path.join(work, "KelvoStatus", "kelvo.properties"), "w") as f:
        f.write(f"svc.host=127.0.0.1\nsvc.port={port}\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port={port}\n"
                "k3s.pi.host=127.0.0.1\nk3s.pi.port=1\nk3d.local.host=127.0.0.1\nk3d.local.port=1\n")
    log_path = os.path.join(work, "kelvostatus.log")
    env = dict(os.environ, XDG_CONFIG_HOME=work, KELVOSTATUS_DEBUG="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    announced = []

    def on_showing(event):
        try:
            if event.detail1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
                announced.append(event.source.get_name())
        except GLib.Error:
            pass

    listener_for_showing = Atspi.EventListener.new(on_showing)
    listener_for_showing.register("object:state-changed:showing")

    with open(log_path, "w") as log:
        app_process = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        def rounds():
            with open(log_path, encoding="utf-8", errors="replace") as f:
                return f.read().count(ROUND_END)

        def log_has(text):
            with open(log_path, encoding="utf-8", errors="replace") as f:
                return text in f.read()

        app = wait_until(application, "the program in the accessibility tree")
        wait_until(lambda: rounds() >= 1, "the first round")

        # The splash, while it shows: its window, picture and counter are named.
        splash = [name for _, role, name, top in nodes(app) if top == "KelvoStatus is starting"]
        if splash:
            check("KelvoStatus, the name typed letter by letter" in splash and "Seconds since start" in splash,
                  f"the splash's objects are unnamed: {splash}")

        # No button is named by a glyph alone.
        buttons = sorted(name for _, role, name, _ in nodes(app) if role == Atspi.Role.PUSH_BUTTON)
        check(buttons == ["Minimize to Status Bar", "Refresh Now", "Show Main Window"], f"buttons: {buttons}")
        for name in buttons:
            check(sum(unicodedata.category(c).startswith("L") for c in name) >= 3, f"a glyph for a name: {name!r}")

        # Each light's name carries its state, in the window and in the strip alike.
        def window_lamps():
            return lamps(app, "KelvoStatus")

        wait_until(lambda: any("reachable, " in n for n in window_lamps()), "the service reachable")
        for window in ("KelvoStatus", "KelvoStatus status strip"):
            names = lamps(app, window)
            check(len(names) == 3, f"{window}: lamps {names}")
            check(names[0].startswith("Service 127.0.0.1: reachable, ") and names[0].endswith(" ms"),
                  f"{window}: {names[0]!r}")
            check(names[1:] == ["k3s cluster: one of two nodes answers", "Local cluster: unreachable"],
                  f"{window}: {names[1:]}")
        stamps = [name for _, role, name, top in nodes(app) if role == Atspi.Role.LABEL and name.startswith("Last updated: ")]
        check(len(stamps) == 2, f"the two timestamps: {stamps}")
        for stamp in stamps:
            check(not BIDI_CONTROLS & set(stamp), f"bidi controls in {stamp!r}")
        check(any(role == Atspi.Role.LABEL and name.startswith("127.0.0.1:") and top == "KelvoStatus status strip"
                  for _, role, name, top in nodes(app)), "the marquee is not named with its text")

        # The keyboard: Tab reaches ⟳, Return presses it (a round), and the lights change.
        run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^KelvoStatus$", "windowactivate", "--sync")
        refresh = next(node for node, role, name, _ in nodes(app) if role == Atspi.Role.PUSH_BUTTON and name == "Refresh Now")
        for _ in range(4):
            if refresh.get_state_set().contains(Atspi.StateType.FOCUSED):
                break
            key("Tab")
            time.sleep(0.2)
        wait_until(lambda: refresh.get_state_set().contains(Atspi.StateType.FOCUSED), "⟳ to take the focus")
        listener.close()
        before = rounds()
        key("Return")
        wait_until(lambda: rounds() > before, "a round after Return on ⟳")
        wait_until(lambda: window_lamps()[1:] == ["k3s cluster: neither node answers", "Local cluster: unreachable"]
                   and window_lamps()[0] == "Service 127.0.0.1: unreachable", "the lamps' names to turn unreachable")
        wait_until(lambda: any("Service 127.0.0.1: unreachable" in a for a in announced),
                   f"the change announced (heard: {announced})")
        before = rounds()
        key("KP_Enter")
        wait_until(lambda: rounds() > before, "a round after keypad Enter on ⟳")
        screenshot("window-keyboard")

        # F10 and Alt+K open the "Kelvo" menu.
        def menu_open():
            return any(role == Atspi.Role.MENU_ITEM and name == "Show Status Bar" and showing(node)
                       for node, role, name, _ in nodes(app))

        for combo in ("F10", "alt+k"):
            key(combo)
            wait_until(menu_open, f"{combo} to open the menu")
            screenshot(f"menu-{combo.replace('+', '-')}")
            key("Escape")
            wait_until(lambda: not menu_open(), "the menu to close")
            key("Escape")  # and the bar leaves its keyboard mode, handing the focus back to ⟳
            wait_until(lambda: refresh.get_state_set().contains(Atspi.StateType.FOCUSED),
                       "the focus back on ⟳ after the menu")

        # The hot key switches modes.
        key("ctrl+alt+shift+p")
        wait_until(lambda: log_has("Switched to Status Bar mode"), "the hot key to switch to the strip")
        check(app_process.poll() is None, "the program ended")
    finally:
        app_process.terminate()
        app_process.wait(timeout=10)

    # Symbol mode from the properties file, no animations from kdeglobals: the strip's marquee
    # stands still (two screenshots apart in time are the same) and its lamps carry marks.
    with open(os.path.join(work, "KelvoStatus", "kelvo.properties"), "a") as f:
        f.write("lamps.symbols=true\n")
    with open(os.path.join(work, "kdeglobals"), "w") as f:
        f.write("[KDE]\nAnimationDurationFactor=0\n")
    with open(log_path, "w") as log:
        app_process = subprocess.Popen([PROGRAM], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        wait_until(lambda: log_has("Accessibility: lamp symbols on, marquee still"), "symbol mode and a still marquee")
        wait_until(lambda: rounds() >= 1, "the first round")
        key("ctrl+alt+shift+p")
        wait_until(lambda: log_has("Switched to Status Bar mode"), "the strip")
        time.sleep(0.5)  # the strip maps and paints
        first, second = (os.path.join(work, f"still-{i}.png") for i in (1, 2))
        run("import", "-window", "root", first)
        time.sleep(0.5)  # a scrolling marquee moves 20 px in that time
        run("import", "-window", "root", second)
        # The strip's band below the panel (the splash, still animating, lies lower); compare
        # writes the count of differing pixels on standard error.
        for shot in (first, second):
            run("convert", shot, "-crop", "1440x40+0+20", "+repage", shot + ".band.png")
        differing = subprocess.run(["compare", "-metric", "AE", first + ".band.png", second + ".band.png", "null:"],
                                   capture_output=True, text=True).stderr.strip()
        check(differing == "0", f"the strip changed while still: {differing} pixels")
        subprocess.run(["cp", second, os.path.join(ARTIFACTS, "accessibility-strip-symbols-still.png")], check=True)
        check(app_process.poll() is None, "the program ended")
        print("accessibility_e2e: ok")
    finally:
        app_process.terminate()
        app_process.wait(timeout=10)


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"accessibility_e2e: {failure}", file=sys.stderr)
        sys.exit(1)
