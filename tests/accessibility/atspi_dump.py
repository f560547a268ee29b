#!/usr/bin/env python3
"""What a screen reader sees of the running program, read over AT-SPI.

Prints the program's accessible tree (role, name, description, states) and checks that the
running time and the laps are in it: a label reads the time and follows it, the list "Laps" has
one item per lap, newest first and selected, the labels send no events while the time runs, and a
row chosen from here is selected and announced.
Exits 0 when every check holds, 1 otherwise.
"""

import argparse
import re
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# get_action_name has a successor only in later versions of the library.
warnings.filterwarnings("ignore", category=DeprecationWarning)

TIME = re.compile(r"^\d\d:\d\d:\d\d\.\d\d$")
# "Lap 3, 00:00:04.10, 00:00:15.52", then the difference to the lap before ("+0.42") and the mark
# ("fastest", "slowest") where the row has them.
ROW = re.compile(r"^Lap (\d+), (\d\d:\d\d:\d\d\.\d\d), (\d\d:\d\d:\d\d\.\d\d)"
                 r"(, [+-][\d:]+\.\d\d)?(, (fastest|slowest))?$")
HEADER_TITLES = ["Lap", "Lap time", "Total", "Difference", "Note"]
SHOWN_STATES = ("focused", "selected", "focusable")


def pump(seconds):
    """Lets the bus deliver events for a while."""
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


def states(node):
    state_set = node.get_state_set()
    return [name for name in SHOWN_STATES if state_set.contains(getattr(Atspi.StateType, name.upper()))]


def walk(node, depth=0, limit=40):
    """(depth, node) for the node and its descendants, at most limit children of each."""
    yield depth, node
    count = node.get_child_count()
    for i in range(min(count, limit)):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child, depth + 1, limit)


def describe(node):
    text = f"[{node.get_role_name()}] {node.get_name()!r}"
    description = node.get_description()
    if description:
        text += f" - {description!r}"
    shown = states(node)
    if shown:
        text += " {" + ",".join(shown) + "}"
    return text


def fresh_name(node):
    node.clear_cache()
    return node.get_name()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pid", type=int, required=True)
    parser.add_argument("--laps", type=int, required=True)
    parser.add_argument("--save", help="also write the tree to this file")
    args = parser.parse_args()

    failures = []
    Atspi.init()

    def check(what, ok):
        print(("ok: " if ok else "FAILED: ") + what)
        if not ok:
            failures.append(what)

    app = find_application(args.pid, 60)
    if app is None:
        print("FAILED: the program did not appear on the accessibility bus")
        return 1

    nodes = list(walk(app))
    tree = "\n".join("  " * depth + describe(node) for depth, node in nodes)
    print(tree)
    if args.save:
        with open(args.save, "w", encoding="utf-8") as out:
            out.write(tree + "\n")

    labels = [n for _, n in nodes if n.get_role_name() == "label" and TIME.match(n.get_name() or "")]
    time_labels = [n for n in labels if n.get_description() == "Time"]
    lap_labels = [n for n in labels if n.get_description() == "Lap time"]
    check("a label reads the time", len(time_labels) >= 1)
    check("a label reads the lap time", len(lap_labels) == 1)

    lists = [n for _, n in nodes if n.get_role_name() == "list" and n.get_name() == "Laps"]
    check("the list 'Laps' is there", len(lists) == 1)
    if lists:
        laps = lists[0]
        check(f"it has {args.laps} rows", laps.get_child_count() == args.laps)
        rows = [laps.get_child_at_index(i) for i in range(laps.get_child_count())]
        names = [row.get_name() for row in rows]
        matches = [ROW.match(name or "") for name in names]
        check("each row reads 'Lap n, lap time, total[, difference][, mark]'", all(matches))
        if all(matches):
            numbers = [int(m.group(1)) for m in matches]
            check("newest lap first", numbers == list(range(args.laps, 0, -1)))
            # Every row but the first lap's has its difference; with three laps or more, two
            # rows carry a mark, unless all laps are alike.
            check("the rows after the first read their difference",
                  all(bool(m.group(4)) == (n > 1) for m, n in zip(matches, numbers)))
            marked = [m.group(6) for m in matches if m.group(6)]
            check(f"the fastest and the slowest lap are read as such ({marked})",
                  args.laps < 3 or sorted(marked) in (["fastest", "slowest"], []))

    # The column titles above the rows: a group of column headers named by them.
    headers = [n for _, n in nodes if n.get_role_name() in ("column header", "table column header")]
    check(f"the header's titles are column headers ({[h.get_name() for h in headers]})",
          [h.get_name() for h in headers] == HEADER_TITLES)
    if headers:
        group = headers[0].get_parent()
        check("the titles are the children of one header",
              group is not None and all(h.get_parent() == group for h in headers)
              and group.get_child_count() == len(HEADER_TITLES))
        # Read before the rows, as it stands above them.
        if group is not None and lists:
            siblings = [group.get_parent().get_child_at_index(i) for i in range(group.get_parent().get_child_count())]
            check("the header comes before the rows", group in siblings and lists[0] in siblings
                  and siblings.index(group) < siblings.index(lists[0]))
        check("the rows are list items", all(row.get_role_name() == "list item" for row in rows))
        check("the newest row is selected", bool(rows) and "selected" in states(rows[0]))

    if time_labels:
        label = time_labels[0]
        first = fresh_name(label)
        second = first
        end = time.monotonic() + 20
        while time.monotonic() < end and second == first:
            pump(0.2)
            second = fresh_name(label)
        check(f"the time runs ({first} then {second})", TIME.match(second or "") and second != first)

        # Nothing comes from the labels while the time runs. A row chosen from here is announced
        # as selected and focused, which proves that the listener hears the program.
        heard = {"labels": 0, "row": []}

        def on_event(event):
            try:
                role = event.source.get_role_name()
                name = event.source.get_name()
            except GLib.Error:
                return
            if role == "label":
                heard["labels"] += 1
            elif role == "list item":
                heard["row"].append((event.type, name))

        listener = Atspi.EventListener.new(on_event)
        kinds = ("object:", "focus:")
        for kind in kinds:
            listener.register(kind)
        pump(3)
        chosen = None
        if lists and lists[0].get_child_count() >= 2:
            row = lists[0].get_child_at_index(1)
            chosen = row.get_name()
            check("a row offers to be chosen", row.get_n_actions() >= 1 and row.get_action_name(0) == "Toggle")
            row.do_action(0)
            wanted = ("object:state-changed:selected", chosen)
            end = time.monotonic() + 30
            while time.monotonic() < end and wanted not in heard["row"]:
                pump(0.1)
            pump(0.3)
            row.clear_cache()
            check("the chosen row is selected", "selected" in states(row))
        for kind in kinds:
            listener.deregister(kind)
        check(f"no event from the time labels while the time ran ({heard['labels']})", heard["labels"] == 0)
        if chosen is not None:
            check(f"the chosen row was announced as selected ({heard['row']})",
                  ("object:state-changed:selected", chosen) in heard["row"])
            # The focus follows where the window has it (the window manager gives it to the
            # program's window).
            if "focused" in states(row):
                check("and as focused", ("focus:", chosen) in heard["row"])

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
