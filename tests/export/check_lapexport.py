#!/usr/bin/env python3
"""Reads the lap exports written by lapexport_cases back with Python's csv and json modules and
compares every field with what the case describes (NAME.expected.json). The expected texts are
worked out here, independently of the program's code.

usage: check_lapexport.py LAPEXPORT_CASES_PROGRAM
"""
import csv
import datetime
import io
import json
import os
import subprocess
import sys
import tempfile

HEADER = ["Lap", "Lap time", "Lap time (ms)", "Total", "Total (ms)", "Difference", "Difference (ms)", "Note"]
failures = []


def fail(case, text):
    failures.append(f"{case}: {text}")


def digits(ms, fmt):
    """The digits after the point: cut, never rounded."""
    if fmt == "seconds":
        return ""
    if fmt == "tenths":
        return "." + str(ms // 100)
    if fmt == "hundredths":
        return "." + f"{ms // 10:02d}"
    return "." + f"{ms:03d}"


def time_text(ms, fmt):
    t = abs(ms) % 86400000
    return f"{t // 3600000:02d}:{t // 60000 % 60:02d}:{t // 1000 % 60:02d}" + digits(t % 1000, fmt)


def difference_text(ms, fmt):
    t = abs(ms)
    h, m, s = t // 3600000, t // 60000 % 60, t // 1000 % 60
    if h:
        body = f"{h}:{m:02d}:{s:02d}"
    elif m:
        body = f"{m}:{s:02d}"
    else:
        body = f"{s}"
    return ("-" if ms < 0 else "+") + body + digits(t % 1000, fmt)


def expected_rows(exp):
    splits, notes, fmt = exp["splits"], exp["notes"], exp["timeFormat"]
    rows = []
    for i, split in enumerate(splits):
        previous = splits[i - 1] if i else 0
        lap = split - previous
        diff = None
        if i:
            diff = lap - (previous - (splits[i - 2] if i > 1 else 0))
        rows.append(dict(lap=i + 1, lapTime=time_text(lap, fmt), lapTimeMs=lap, total=time_text(split, fmt),
                         totalMs=split, difference=None if diff is None else difference_text(diff, fmt),
                         differenceMs=diff, note=notes[i]))
    return rows


def check_csv(name, path, exp):
    raw = open(path, "rb").read()
    if not raw.startswith(b"\xef\xbb\xbf"):
        fail(name, "CSV has no UTF-8 byte-order mark")
    body = raw[3:]
    # Every record ends in CR LF, the last one too (line breaks inside quoted notes are the notes' own).
    if body and not body.endswith(b"\r\n"):
        fail(name, "CSV does not end in CR LF")
    text = body.decode("utf-8")
    records = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if not records or records[0] != HEADER:
        fail(name, f"CSV header is {records[:1]}")
        return
    rows = expected_rows(exp)
    if len(records) - 1 != len(rows):
        fail(name, f"CSV has {len(records) - 1} laps, expected {len(rows)}")
        return
    for record, row in zip(records[1:], rows):
        want = [str(row["lap"]), row["lapTime"], str(row["lapTimeMs"]), row["total"], str(row["totalMs"]),
                row["difference"] or "", "" if row["differenceMs"] is None else str(row["differenceMs"]), row["note"]]
        if record != want:
            fail(name, f"CSV lap {row['lap']}: {record!r} != {want!r}")
            return
    # Outside quoted fields every line break is CR LF (breaks inside quoted notes are the notes' own),
    # and a field that holds a comma, quote, CR or LF is quoted (the parser above would split it).
    quoted = False
    for i, c in enumerate(text):
        if c == '"':
            quoted = not quoted
        elif not quoted and c == "\r" and text[i + 1 : i + 2] != "\n":
            fail(name, f"CSV has a bare CR at {i}")
            break
        elif not quoted and c == "\n" and text[i - 1 : i] != "\r":
            fail(name, f"CSV has a bare LF at {i}")
            break


def check_json(name, path, exp):
    raw = open(path, "rb").read()
    if raw.startswith(b"\xef\xbb\xbf"):
        fail(name, "JSON starts with a byte-order mark")
    doc = json.loads(raw.decode("utf-8"))
    fmt = exp["timeFormat"]
    splits = exp["splits"]
    last = splits[-1] if splits else 0
    want_top = {
        "format": "lapsmith-laps", "version": 1, "state": exp["state"], "timeFormat": fmt,
        "total": time_text(exp["totalMs"], fmt), "totalMs": exp["totalMs"],
        "lapTime": time_text(exp["totalMs"] - last, fmt), "lapTimeMs": exp["totalMs"] - last,
    }
    for key, value in want_top.items():
        if doc.get(key) != value or type(doc.get(key)) is not type(value):
            fail(name, f"JSON {key} is {doc.get(key)!r}, expected {value!r}")
    if exp["started"] is None:
        if doc.get("started") is not None:
            fail(name, f"JSON started is {doc.get('started')!r} for a reset stopwatch")
    else:
        started = doc.get("started")
        moment = datetime.datetime.fromisoformat(started)
        if int(moment.timestamp() * 1000 + 0.5) != exp["started"]:
            fail(name, f"JSON started {started} is not the moment {exp['started']}")
        if moment.utcoffset() != datetime.timedelta(seconds=exp["startedOffset"]):
            fail(name, f"JSON started {started} has not the offset {exp['startedOffset']} s")
        if started[-6] not in "+-" or started[-3] != ":":
            fail(name, f"JSON started {started} does not end in its offset from UTC")
    rows = expected_rows(exp)
    laps = doc.get("laps")
    if not isinstance(laps, list) or len(laps) != len(rows):
        fail(name, "JSON laps are not the list expected")
        return
    for lap, row in zip(laps, rows):
        if lap != row:
            fail(name, f"JSON lap {row['lap']}: {lap!r} != {row!r}")
            return


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([program, folder], check=True)
        names = sorted(f[: -len(".expected.json")] for f in os.listdir(folder) if f.endswith(".expected.json"))
        if len(names) < 8:
            fail("cases", f"only {len(names)} cases written")
        for name in names:
            exp = json.load(open(os.path.join(folder, name + ".expected.json"), encoding="utf-8"))
            check_csv(name, os.path.join(folder, name + ".csv"), exp)
            check_json(name, os.path.join(folder, name + ".json"), exp)
            print(f"checked {name}: {len(exp['splits'])} laps")
        if open(os.path.join(folder, "saved.csv"), "rb").read() != open(os.path.join(folder, "running_laps.csv"), "rb").read():
            fail("saved.csv", "the atomic save wrote other bytes")
        leftovers = [f for f in os.listdir(folder) if f.startswith("saved.csv.")]
        if leftovers:
            fail("saved.csv", f"temporary files left: {leftovers}")
    for f in failures:
        print("FAILED:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
