#!/usr/bin/python3
# A native Wayland window for end-to-end tests (GTK 3; run with GDK_BACKEND=wayland and
# Debian's python3, which has the gi module). It prints one line per event on standard output:
#   ready W H            once it is mapped and has its size
#   focus in|out
#   key NAME STATE       a key press (GDK key name, modifier mask)
#   click X Y BUTTON     a button press, in window coordinates
#   root-click X Y BUTTON  the same in screen coordinates where the compositor tells them
# Options: --title T (default "native"), --fullscreen, --size WxH, --maximize.
import argparse
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def say(*words):
    print(*words, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", default="native")
    parser.add_argument("--size", default="600x400")
    parser.add_argument("--fullscreen", action="store_true")
    parser.add_argument("--maximize", action="store_true")
    args = parser.parse_args()

    window = Gtk.Window(title=args.title)
    width, height = (int(v) for v in args.size.split("x"))
    window.set_default_size(width, height)
    window.add_events(Gdk.EventMask.BUTTON_PRESS_MASK | Gdk.EventMask.KEY_PRESS_MASK)
    window.connect("key-press-event", lambda _w, e: say("key", Gdk.keyval_name(e.keyval), int(e.state)))
    window.connect("button-press-event", lambda _w, e: (say("click", int(e.x), int(e.y), e.button),
                                                        say("root-click", int(e.x_root), int(e.y_root), e.button)))
    window.connect("focus-in-event", lambda *_: say("focus", "in"))
    window.connect("focus-out-event", lambda *_: say("focus", "out"))
    window.connect("map-event", lambda w, _e: say("ready", *w.get_size()))
    window.connect("destroy", Gtk.main_quit)
    if args.fullscreen:
        window.fullscreen()
    if args.maximize:
        window.maximize()
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
