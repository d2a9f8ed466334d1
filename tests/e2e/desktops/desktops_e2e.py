#!/usr/bin/env python3
"""Drives the real kelvostatus on the desktop that desktops_e2e.sh started (DISPLAY is set).

What is checked here depends on the window manager and panel: the strip under the panel, the
window's taskbar entry through mode switches and through the window manager's own changes of
its state, the tray icon and its menu (XEmbed on icewm and tint2, StatusNotifierItem on Xfce),
and one mode switch for a hot key held down while the keyboard repeats it.
"""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from shell_e2e import (TO_APP_WINDOW, TO_STATUS_BAR, App, Failure, FollowsMainWindow, check, counts,  # noqa: E402
                       expect_switch, is_main_window, is_strip_window, pixels, run, window_info, windows_of,
                       wait_until, work_area)

PROGRAM = sys.argv[1]
WM = os.environ["DESKTOP_WM"]
ARTIFACTS = os.environ.get("KELVO_ARTIFACTS", "/tmp")
FORCED = "Overlay window forced visible at top of visible frame"
SKIP = "_NET_WM_STATE_SKIP_TASKBAR"


def screenshot(name):
    path = os.path.join(ARTIFACTS, f"desktop-{WM}-{name}.png")
    run("import", "-window", "root", path)
    return path


def net_wm_state(wid):
    return run("xprop", "-id", str(wid), "_NET_WM_STATE", check_rc=False)


def client_list():
    out = run("xprop", "-root", "_NET_CLIENT_LIST", check_rc=False)
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]


def in_taskbar(wid):
    """Listed as EWMH taskbars list windows: managed, and not skipping the taskbar."""
    return wid in client_list() and SKIP not in net_wm_state(wid)


def task_list_shows_a_task(empty_panel, panel_height):
    """The panel's task list (its left end on tint2 and on this Xfce panel) holds a button: that
    end differs from the panel before the program started."""
    old = pixels(empty_panel, 0, 0, 200, panel_height)
    new = pixels(screenshot("panel"), 0, 0, 200, panel_height)
    return any(o[2:] != n[2:] for o, n in zip(old, new))


def popups():
    """Mapped override-redirect windows on the root window (menus of the program or the panel)."""
    out = run("xwininfo", "-root", "-children", check_rc=False)
    found = set()
    for wid in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M):
        info = window_info(int(wid, 16))
        if info["mapped"] and info["override"] and info["w"] > 40 and info["h"] > 40:
            found.add(info["id"])
    return found


def sni_items():
    out = run("dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
              "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
              "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems", check_rc=False)
    return re.findall(r'string "([^"]+)"', out)


class Desktop(FollowsMainWindow):
    def __init__(self, app):
        self.app = app
        self._main, self.overlay = wait_until(self._find, "the main window and the overlay")

    def _find(self):
        wins = windows_of(self.app.pid)
        main = [w for w in wins if is_main_window(w)]
        overlay = [w for w in wins if is_strip_window(w)]
        return (main[0]["id"], overlay[0]["id"]) if main and overlay else None

    def mapped(self, wid):
        return window_info(wid)["mapped"]

    def wait_mapped(self, wid, mapped, what):
        wait_until(lambda: self.mapped(wid) == mapped, f"{what} {'mapped' if mapped else 'unmapped'}")

    def tray_icon(self):
        """Where to click the tray icon: its own window (XEmbed), else the spot on the panel."""
        for w in windows_of(self.app.pid):
            if w["mapped"] and w["w"] <= 48 and w["h"] <= 48 and w["y"] < 40:
                return w["x"] + w["w"] // 2, w["y"] + w["h"] // 2
        return None


class MapWatch:
    """The override-redirect windows that are mapped from now on, as the root window's watchers see them."""

    def __init__(self):
        self.log = tempfile.NamedTemporaryFile(prefix="kelvo-e2e-maps.", suffix=".txt")
        self.process = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event",
                                         "property"], stdout=self.log, stderr=subprocess.DEVNULL)
        # A property change on the root window, until xev reports one: then it is listening.
        wait_until(self._marked, "the map watch listening")

    def _marked(self):
        run("xprop", "-root", "-f", "_KELVO_E2E_WATCH", "8s", "-set", "_KELVO_E2E_WATCH", "1")
        return "_KELVO_E2E_WATCH" in self.text()

    def text(self):
        with open(self.log.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def override_mapped(self):
        found = re.findall(r"MapNotify event[^\n]*\n\s+event \S+, window (0x[0-9a-f]+), override YES", self.text())
        return {int(w, 16) for w in found}

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.log.close()


def sni_icon(empty_panel, panel_height):
    """The middle of what the item added to the panel's right half (the tray), once drawn."""
    old = pixels(empty_panel, 720, 0, 720, panel_height)
    new = pixels(screenshot("tray"), 720, 0, 720, panel_height)
    changed = [n[0] for o, n in zip(old, new) if o[2:] != n[2:]]
    return ((min(changed) + max(changed)) // 2, panel_height // 2) if changed else None


def held_hot_key_switches(app, desk, to_status_bar):
    """The hot key held for 1.5 s (the keyboard repeats it after 660 ms): one switch."""
    message, other = (TO_STATUS_BAR, TO_APP_WINDOW) if to_status_bar else (TO_APP_WINDOW, TO_STATUS_BAR)
    before = counts(app)
    run("xdotool", "keydown", "ctrl+alt+shift+p")
    time.sleep(1.5)
    run("xdotool", "keyup", "p", "shift", "alt", "ctrl")
    expect_switch(app, before, message, other)
    desk.wait_main(not to_status_bar, "main window")
    desk.wait_mapped(desk.overlay, to_status_bar, "overlay")


def main():
    stale = os.path.join(ARTIFACTS, f"desktop-{WM}-failure.png")
    if os.path.exists(stale):
        os.remove(stale)
    config_home = tempfile.mkdtemp(prefix="kelvo-e2e-config.")
    os.makedirs(os.path.join(config_home, "KelvoStatus"))
    with open(os.path.join(config_home, "KelvoStatus", "kelvo.properties"), "w") as f:
        # A closed loopback port for every endpoint: nothing is looked up, every lamp red.
        f.write("".join(f"{k}.host=127.0.0.1\n{k}.port=1\n" for k in ("svc", "k3s.quokka", "k3s.pi", "k3d.local")))

    run("xset", "r", "on")
    panel_height = work_area()[1]
    empty_panel = screenshot("empty")
    maps = MapWatch()
    app = App(f"desktop-{WM}", config_home)
    try:
        scenario(app, panel_height, empty_panel, maps)
    except Exception:
        screenshot("failure")
        print(f"--- log of pid {app.pid} ---", file=sys.stderr)
        print("\n".join(app.messages()[-60:]), file=sys.stderr)
        raise
    finally:
        app.stop()
        maps.stop()
    print(f"desktop end-to-end on {WM}: all checks passed")


def scenario(app, panel_height, empty_panel, maps):
    app.wait_count(TO_APP_WINDOW, 1)
    desk = Desktop(app)
    desk.wait_main(True, "main window")
    # Started in application-window mode, the strip was never mapped, not even for a moment.
    check(desk.overlay not in maps.override_mapped(), "the strip was mapped at launch in application-window mode")
    check("auto repeat:  on" in run("xset", "q"), "the keyboard repeats held keys")

    # Application-window mode: the window is in the taskbar.
    wait_until(lambda: in_taskbar(desk.main), "the window in the taskbar after launch")
    if WM != "icewm":
        wait_until(lambda: task_list_shows_a_task(empty_panel, panel_height),
                   "the window's button in the panel's task list")

    # The tray icon: its own XEmbed window, or a StatusNotifierItem that the panel draws.
    if WM == "xfce":
        wait_until(sni_items, "the StatusNotifierItem registered with the panel")
        icon = wait_until(lambda: sni_icon(empty_panel, panel_height), "the StatusNotifierItem drawn in the panel")
    else:
        icon = wait_until(desk.tray_icon, "the tray icon")
    screenshot("window")

    placed = (lambda w: (w["x"], w["y"]))(window_info(desk.main))
    held_hot_key_switches(app, desk, to_status_bar=True)

    # The strip right under the panel, across the screen.
    area = work_area()
    wait_until(lambda: (lambda o: (o["x"], o["y"], o["w"], o["h"]) == (0, area[1], 1440, 28))(
        window_info(desk.overlay)), f"the strip at 0,{area[1]} 1440x28 under the panel")
    if WM != "icewm":
        wait_until(lambda: not task_list_shows_a_task(empty_panel, panel_height), "no task button in status-bar mode")
    screenshot("status-bar-mode")

    held_hot_key_switches(app, desk, to_status_bar=False)
    back = (lambda w: (w["x"], w["y"]))(window_info(desk.main))
    check(back == placed, f"the window came back at {back}, not where it stood at {placed}")

    # Back from status-bar mode the window is in the taskbar, and stays there when the window
    # manager rewrites its state: minimised, above the others, maximised, and back each time.
    wait_until(lambda: in_taskbar(desk.main), "the window back in the taskbar")
    wid = hex(desk.main)
    def wm_state(*states):
        joined = ",".join(states)
        return (lambda: run("wmctrl", "-i", "-r", wid, "-b", f"add,{joined}"),
                lambda: run("wmctrl", "-i", "-r", wid, "-b", f"remove,{joined}"))

    changes = [("minimised", lambda: run("xdotool", "windowminimize", "--sync", str(desk.main), check_rc=False),
                lambda: run("wmctrl", "-i", "-a", wid), "_NET_WM_STATE_HIDDEN")]
    changes.append(("above", *wm_state("above"), "_NET_WM_STATE_ABOVE"))
    changes.append(("shaded", *wm_state("shaded"), "_NET_WM_STATE_SHADED"))
    # Window managers that keep a fixed-size window from being maximised do not offer it.
    if "_NET_WM_ACTION_MAXIMIZE_VERT" in run("xprop", "-id", wid, "_NET_WM_ALLOWED_ACTIONS", check_rc=False):
        changes.append(("maximised", *wm_state("maximized_vert", "maximized_horz"), "_NET_WM_STATE_MAXIMIZED_VERT"))
    for name, change, undo, state in changes:
        change()
        wait_until(lambda: state in net_wm_state(desk.main), f"{state} set")
        check(in_taskbar(desk.main), f"{name}: the window left the taskbar: {net_wm_state(desk.main).strip()}")
        if WM != "icewm":
            # The panel redraws its task list for the new state; a picture taken meanwhile may miss it.
            wait_until(lambda: task_list_shows_a_task(empty_panel, panel_height), f"{name}: a task button in the panel")
        if name == "above":
            screenshot("above")
        undo()
        wait_until(lambda: state not in net_wm_state(desk.main), f"{state} cleared")
        desk.wait_main(True, f"main window after {name}")
        check(in_taskbar(desk.main), f"after {name}: the window left the taskbar")

    # The tray menu (right click): its window item hides the window without a full switch; a
    # left click then shows the strip, as status-bar mode has it.
    before_popups = popups()
    run("xdotool", "mousemove", str(icon[0]), str(icon[1]), "click", "3")
    wait_until(lambda: popups() - before_popups, "the tray menu")
    time.sleep(0.3)
    screenshot("tray-menu")
    before = counts(app)
    for k in ("Down", "Down", "Return"):
        run("xdotool", "key", k)
    desk.wait_main(False, "main window hidden from the tray menu")
    wait_until(lambda: not (popups() - before_popups), "the tray menu to close")
    check(counts(app)[TO_STATUS_BAR] == before[TO_STATUS_BAR], "the tray's window item is no full switch")
    run("xdotool", "mousemove", str(icon[0]), str(icon[1]), "click", "1")
    app.wait_count(FORCED, before[FORCED] + 1)
    desk.wait_mapped(desk.overlay, True, "overlay after the tray click")
    screenshot("tray-click")


if __name__ == "__main__":
    try:
        main()
    except Failure as failure:
        print(f"FAIL ({WM}): {failure}", file=sys.stderr)
        sys.exit(1)
