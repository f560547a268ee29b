#!/usr/bin/env python3
"""What a screen reader hears of the program's message bar, read over AT-SPI.

Listens to the program with the given process id and writes one line to the output file for each
message the bar shows ("shown TEXT": the label of the bar was given a name, also when it repeats
the one before) and, every half second, whether a label holding the --holding text shows ("state visible"
or "state hidden"). Runs until it is killed.
"""

import argparse
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def find_application(pid, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == pid and app.get_child_count() > 0:
                    return app
            except GLib.Error:
                pass
        pump(0.2)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--holding", required=True, help="text every message of interest holds")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    Atspi.init()
    out = open(args.out, "a", encoding="utf-8", buffering=1)
    app = find_application(args.pid, 60)
    if app is None:
        out.write("error the program did not appear on the accessibility bus\n")
        return 1
    out.write("ready\n")
    label = {"node": None}

    def on_event(event):
        try:
            source = event.source
            if source.get_role_name() != "label":
                return
            source.clear_cache()
            name = source.get_name() or ""
        except GLib.Error:
            return
        if args.holding in name:
            label["node"] = source
            out.write("shown " + name.replace("\n", " ") + "\n")

    listener = Atspi.EventListener.new(on_event)
    listener.register("object:property-change:accessible-name")
    while True:
        pump(0.5)
        node = label["node"]
        if node is None:
            continue
        try:
            node.clear_cache()
            showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
        except GLib.Error:
            showing = False
        out.write("state " + ("visible" if showing else "hidden") + "\n")


if __name__ == "__main__":
    sys.exit(main())
