#!/usr/bin/env python3
"""The real kelvostatus in status-bar mode while windows go full screen (DISPLAY is set by
fullscreen_e2e.sh): the strip hides while the active window is full screen and comes back when
it leaves full screen or another window becomes active. It lies below a top panel, or at the
screen's top edge where the panel is at the bottom (KELVO_PANEL=bottom) or gone, through
desktop switches too. Built on the shell test's helpers."""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
import shell_e2e as e2e  # noqa: E402  (reads the program's path from argv[1])

PANEL = os.environ.get("KELVO_PANEL", "top")
HIDDEN = "Menu bar not visible (height≈0). Hiding overlay window."
FRONT = "Overlay window ordered front"


def other_window(title):
    process = subprocess.Popen(["xmessage", "-title", title, title])
    wid = e2e.wait_until(lambda: e2e.run("xdotool", "search", "--name", f"^{title}$", check_rc=False).split(),
                         f"the window '{title}'")[0]
    e2e.wait_until(lambda: e2e.window_info(int(wid))["mapped"], f"'{title}' mapped")
    activate(wid)
    return process, wid


def activate(wid):
    e2e.run("xdotool", "windowactivate", "--sync", wid, check_rc=False)
    e2e.wait_until(lambda: e2e.run("xdotool", "getactivewindow", check_rc=False).strip() == wid, f"{wid} active")


def full_screen(wid, on):
    e2e.run("wmctrl", "-i", "-r", wid, "-b", f"{'add' if on else 'remove'},fullscreen")


def expect(app, desk, before, line, mapped, what):
    """One recompute for the change, its placement line, and the strip mapped or not."""
    app.wait_count(e2e.SPACE_CHANGE, before[e2e.SPACE_CHANGE] + 1)
    app.wait_count(line, before[line] + 1)
    desk.wait_mapped(desk.overlay, mapped, what)
    e2e.screenshot(f"fullscreen-{what.replace(' ', '-')}")


def counts(app):
    return {m: app.count(m) for m in (e2e.SPACE_CHANGE, HIDDEN, FRONT)}


def strip_top():
    """Where the strip belongs: below a top panel, else at the screen's top edge."""
    return 0 if PANEL == "bottom" else e2e.work_area()[1]


def expect_strip_at(desk, top, what):
    e2e.wait_until(lambda: (lambda o: o["mapped"] and (o["x"], o["y"], o["w"], o["h"]) == (0, top, 1440, 28))(
        desk.info(desk.overlay)), f"{what}: the strip at 0,{top} 1440x28")


def desktop_switches(app, desk):
    for number in ("1", "0"):
        before = counts(app)
        e2e.run("wmctrl", "-s", number)
        expect(app, desk, before, FRONT, True, f"strip on desktop {number}")
        expect_strip_at(desk, strip_top(), f"desktop {number}")


def reused_window_ids(app, desk):
    """Windows closed and opened one after another get the same X ids again (openbox then keeps
    naming the closed one active): each new window's full screen still hides the strip, and its
    closing brings the strip back."""
    for title in ("first", "second", "third"):
        process, wid = other_window(title)
        desk.wait_mapped(desk.overlay, True, f"strip over '{title}' before full screen")
        before = counts(app)
        full_screen(wid, True)
        expect(app, desk, before, HIDDEN, False, f"strip hidden over full-screen '{title}' ({wid})")
        before = counts(app)
        process.terminate()
        process.wait()
        e2e.wait_until(lambda: app.count(e2e.SPACE_CHANGE) > before[e2e.SPACE_CHANGE], f"a recompute after '{title}'")
        desk.wait_mapped(desk.overlay, True, f"strip back after '{title}' closed")


def panel_gone(app, desk):
    """Without its panel the work area is the whole screen: the strip moves up to the top edge."""
    wid = e2e.run("xdotool", "search", "--name", "^tint2$").split()[0]
    pid = int(e2e.run("xdotool", "getwindowpid", wid).strip())
    before = app.count(e2e.CONFIG_CHANGE)
    os.kill(pid, 15)
    e2e.wait_until(lambda: e2e.work_area()[1] == 0 and e2e.work_area()[3] == 900, "the work area without the panel")
    app.wait_count(e2e.CONFIG_CHANGE, before + 1)
    expect_strip_at(desk, 0, "panel gone")
    e2e.screenshot("fullscreen-panel-gone")


def scenario(app):
    app.wait_count(e2e.TO_APP_WINDOW, 1)
    desk = e2e.Desk(app)
    desk.activate_main()
    e2e.key("ctrl+alt+shift+p")
    desk.wait_mapped(desk.overlay, True, "overlay in status-bar mode")
    expect_strip_at(desk, strip_top(), "status-bar mode")
    e2e.screenshot(f"fullscreen-panel-{PANEL}")
    desktop_switches(app, desk)

    video, video_id = other_window("video")
    before = counts(app)
    full_screen(video_id, True)
    expect(app, desk, before, HIDDEN, False, "strip hidden over full screen")

    before = counts(app)
    full_screen(video_id, False)
    expect(app, desk, before, FRONT, True, "strip back after full screen")
    expect_strip_at(desk, strip_top(), "after full screen")

    before = counts(app)
    full_screen(video_id, True)
    expect(app, desk, before, HIDDEN, False, "strip hidden again")
    # Another window becomes active over the full-screen one.
    before = counts(app)
    editor, editor_id = other_window("editor")
    expect(app, desk, before, FRONT, True, "strip back for another active window")
    before = counts(app)
    activate(video_id)
    expect(app, desk, before, HIDDEN, False, "strip hidden when the full-screen window is active again")
    # Minimised, it covers nothing (some window managers keep naming it the active window).
    before = counts(app)
    e2e.run("xdotool", "windowminimize", "--sync", video_id, check_rc=False)
    expect(app, desk, before, FRONT, True, "strip back while the full-screen window is minimised")
    before = counts(app)
    activate(video_id)
    expect(app, desk, before, HIDDEN, False, "strip hidden when the full-screen window is back")
    for process in (video, editor):
        process.terminate()
        process.wait()
    # The full-screen window gone, the strip is back.
    e2e.wait_until(lambda: app.count(e2e.SPACE_CHANGE) > before[e2e.SPACE_CHANGE] + 1, "a recompute after closing")
    desk.wait_mapped(desk.overlay, True, "strip back after the full-screen window closed")
    expect_strip_at(desk, strip_top(), "after the full-screen window closed")
    reused_window_ids(app, desk)
    if os.environ.get("DESKTOP_WM") == "openbox":
        panel_gone(app, desk)


def main():
    listeners = e2e.Listeners()
    config_home = tempfile.mkdtemp(prefix="kelvo-e2e-config.")
    os.makedirs(os.path.join(config_home, "KelvoStatus"))
    with open(os.path.join(config_home, "KelvoStatus", "kelvo.properties"), "w") as f:
        f.write(listeners.properties())
    app = e2e.App("fullscreen", config_home)
    try:
        scenario(app)
    except Exception:
        e2e.screenshot("fullscreen-failure")
        print("\n".join(app.messages()[-40:]), file=sys.stderr)
        raise
    finally:
        app.stop()
    print("full-screen end-to-end: all checks passed")


if __name__ == "__main__":
    try:
        main()
    except e2e.Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        sys.exit(1)
