#!/usr/bin/env python3
"""The real program's "--export csv|json [FILE]": a copy of the program in a folder of its own with
a prepared Data.ini beside it (the portable file it uses there), run without any display; the
output read back with Python's csv and json modules. Data.ini and its folder must stay exactly as
they were, also for a Data.ini in an old encoding (which the program's store converts when it
opens it for a run).

usage: export_command.py LAPSMITH_PROGRAM
"""
import csv
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

failures = []


def check(what, ok, detail=""):
    print(("ok: " if ok else "FAILED: ") + what + ("" if ok else f" ({detail})"))
    if not ok:
        failures.append(what)


def now_days():
    return time.time() / 86400 + 25569  # days since 1899-12-30 (the machine runs on UTC here)


def data_ini(start, start_lap, stop, clear, stopped, laps, bom=True):
    lines = ["[Main]", f"StartTime={start:.10f}", f"StartTimeLap={start_lap:.10f}", f"StopTime={stop:.10f}",
             f"IsClear={int(clear)}", f"IsStopped={int(stopped)}", f"LapsCount={len(laps)}"]
    lines += [f"Lap{i}={v:.10f}" for i, v in enumerate(laps)]
    text = "".join(line + "\r\n" for line in lines).encode("utf-8")
    return (b"\xef\xbb\xbf" if bom else b"") + text


def snapshot(folder):
    result = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        result[name] = hashlib.sha256(open(path, "rb").read()).hexdigest() if os.path.isfile(path) else "folder"
    return result


def run(folder, args, **kwargs):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env["XDG_CONFIG_HOME"] = os.path.join(folder, "..", "config")
    env["TZ"] = "UTC"
    return subprocess.run([os.path.join(folder, "lapsmith")] + args, env=env, capture_output=True, timeout=60, **kwargs)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        def new_folder(name, ini_bytes):
            folder = os.path.join(work, name, "app")
            os.makedirs(folder)
            shutil.copy(program, os.path.join(folder, "lapsmith"))
            if ini_bytes is not None:
                with open(os.path.join(folder, "Data.ini"), "wb") as f:
                    f.write(ini_bytes)
            return folder

        day_ms = 86400000
        # Stopped: started 1 h before it stopped, laps at 10 s, 25.5 s and 61.25 s.
        now = now_days()
        splits_ms = [10000, 25500, 61250]
        ini = data_ini(now - 2, now - 2 + 61250 / day_ms, now - 2 + 3600000 / day_ms, False, True,
                       [v / day_ms for v in splits_ms])
        for bom, word in ((True, "csv"), (False, "csv"), (True, "json"), (False, "json")):
            name = f"stopped {word}{'' if bom else ', Data.ini without a mark'}"
            folder = new_folder(f"stopped-{word}-{bom}", ini if bom else ini[3:])
            before = snapshot(folder)
            result = run(folder, ["--export", word])
            check(f"{name}: exit code 0", result.returncode == 0, result.stderr.decode())
            check(f"{name}: Data.ini and its folder untouched", snapshot(folder) == before, snapshot(folder))
            out = result.stdout
            if word == "csv":
                check(f"{name}: UTF-8 with a byte-order mark", out.startswith(b"\xef\xbb\xbf"))
                rows = list(csv.DictReader(io.StringIO(out[3:].decode("utf-8"), newline="")))
                check(f"{name}: three laps", len(rows) == 3, rows)
                want = [("1", "00:00:10.00", "10000", "00:00:10.00", "10000", "", ""),
                        ("2", "00:00:15.50", "15500", "00:00:25.50", "25500", "+5.50", "5500"),
                        ("3", "00:00:35.75", "35750", "00:01:01.25", "61250", "+20.25", "20250")]
                got = [(r["Lap"], r["Lap time"], r["Lap time (ms)"], r["Total"], r["Total (ms)"], r["Difference"],
                        r["Difference (ms)"]) for r in rows]
                check(f"{name}: the laps' fields", got == want, got)
            else:
                doc = json.loads(out.decode("utf-8"))
                check(f"{name}: stopped, total 1 h", (doc["state"], doc["totalMs"], doc["total"]) ==
                      ("stopped", 3600000, "01:00:00.00"), doc)
                check(f"{name}: lap time since the last lap", doc["lapTimeMs"] == 3600000 - 61250, doc["lapTimeMs"])
                check(f"{name}: the splits", [lap["totalMs"] for lap in doc["laps"]] == splits_ms, doc["laps"])
                started = doc["started"]
                check(f"{name}: the start moment with its offset", started.endswith("+00:00"), started)

        # Notes beside the laps, escaped as the program writes them: both exports carry them.
        noted = ini + "Note0=water, \"cold\"\r\nNote2=\\u0020two\\nlines\\t\r\nNote5=past the laps\r\n".encode("utf-8")
        want_notes = ['water, "cold"', "", " two\nlines\t"]
        folder = new_folder("notes", noted)
        result = run(folder, ["--export", "csv"])
        rows = list(csv.DictReader(io.StringIO(result.stdout[3:].decode("utf-8"), newline="")))
        check("notes: the CSV's Note column", [r["Note"] for r in rows] == want_notes, rows)
        result = run(folder, ["--export", "json"])
        doc = json.loads(result.stdout.decode("utf-8")) if result.returncode == 0 else {"laps": []}
        check("notes: the JSON's note fields", [lap["note"] for lap in doc["laps"]] == want_notes, doc["laps"])

        # Running: the total is the time since the start, at the moment of the export.
        now = now_days()
        folder = new_folder("running", data_ini(now - 90000 / day_ms, now - 30000 / day_ms, now - 1, False, False,
                                                [60000 / day_ms]))
        before = snapshot(folder)
        result = run(folder, ["--export", "JSON"])
        doc = json.loads(result.stdout.decode("utf-8")) if result.returncode == 0 else {}
        total = doc.get("totalMs", -1)
        check("running: state and a total of the time since its start",
              doc.get("state") == "running" and 90000 <= total < 90000 + 30000, (doc.get("state"), total))
        check("running: Data.ini untouched", snapshot(folder) == before)

        # To a file, written whole; the same bytes as on standard output.
        target = os.path.join(work, "out", "laps.csv")
        os.makedirs(os.path.dirname(target))
        folder = new_folder("to-file", ini)
        result = run(folder, ["--export", "csv", target])
        check("to a file: exit code 0 and nothing on standard output", result.returncode == 0 and result.stdout == b"",
              result.stderr.decode())
        check("to a file: the same bytes", open(target, "rb").read() == run(folder, ["--export", "csv"]).stdout)
        check("to a file: no temporary file left", os.listdir(os.path.dirname(target)) == ["laps.csv"],
              os.listdir(os.path.dirname(target)))
        result = run(folder, ["--export", "csv", "-"])
        check("\"-\" is standard output", result.returncode == 0 and result.stdout.startswith(b"\xef\xbb\xbfLap,"))

        # No Data.ini: a reset stopwatch, and no file made.
        folder = new_folder("none", None)
        result = run(folder, ["--export", "json"])
        doc = json.loads(result.stdout.decode("utf-8")) if result.returncode == 0 else {}
        check("no Data.ini: a reset stopwatch", (doc.get("state"), doc.get("laps"), doc.get("started")) == ("reset", [], None), doc)
        check("no Data.ini: none made", os.listdir(folder) == ["lapsmith"], os.listdir(folder))

        # The time format chosen in the window: the text columns follow it, the milliseconds stay
        # exact; a value that is no format gives hundredths.
        def with_format(value):
            return ini.replace(b"[Main]\r\n", b"[Main]\r\nTimeFormat=" + value + b"\r\n")
        for value, texts, total in ((b"tenths", ("00:00:10.0", "00:00:15.5", "00:01:01.2"), "01:00:00.0"),
                                    (b"seconds", ("00:00:10", "00:00:15", "00:01:01"), "01:00:00"),
                                    (b"milliseconds", ("00:00:10.000", "00:00:15.500", "00:01:01.250"), "01:00:00.000"),
                                    (b"hours", ("00:00:10.00", "00:00:15.50", "00:01:01.25"), "01:00:00.00")):
            name = f"TimeFormat={value.decode()}"
            folder = new_folder(f"format-{value.decode()}", with_format(value))
            result = run(folder, ["--export", "csv"])
            rows = list(csv.DictReader(io.StringIO(result.stdout[3:].decode("utf-8"), newline="")))
            got = (rows[0]["Total"], rows[1]["Lap time"], rows[2]["Total"]) if len(rows) == 3 else rows
            check(f"{name}: the CSV's text columns", got == texts, got)
            check(f"{name}: the CSV's milliseconds exact", [r["Total (ms)"] for r in rows] == ["10000", "25500", "61250"], rows)
            doc = json.loads(run(folder, ["--export", "json"]).stdout.decode("utf-8"))
            word = value.decode() if value != b"hours" else "hundredths"
            check(f"{name}: the JSON's format and total", (doc["timeFormat"], doc["total"], doc["totalMs"]) ==
                  (word, total, 3600000), doc)

        # Chosen in the real program's window (offscreen) by its own menu item, kept in Data.ini,
        # and taken by the export.
        folder = new_folder("format-window", ini)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"QT_QPA_PLATFORM": "offscreen", "XDG_CONFIG_HOME": os.path.join(folder, "..", "config"),
                    "TZ": "UTC", "LAPSMITH_SCRIPT": "miTimeFormatMilliseconds;wait/300;actExit"})
        window = subprocess.run([os.path.join(folder, "lapsmith")], env=env, capture_output=True, timeout=60)
        stored = open(os.path.join(folder, "Data.ini"), "rb").read()
        check("the window: the menu item's choice is in Data.ini", window.returncode == 0 and
              b"\r\nTimeFormat=milliseconds\r\n" in stored, (window.returncode, window.stderr, stored[:400]))
        doc = json.loads(run(folder, ["--export", "json"]).stdout.decode("utf-8"))
        check("the window: the export follows the choice, the laps as they were",
              (doc["timeFormat"], doc["laps"][2]["total"], [lap["totalMs"] for lap in doc["laps"]]) ==
              ("milliseconds", "00:01:01.250", splits_ms), doc)

        # With whole seconds shown the refresh samples once a second; --status of the running copy
        # still tells the time up to the question, not the last sample's.
        folder = new_folder("format-status", b"\xef\xbb\xbf[Main]\r\nTimeFormat=seconds\r\n")
        env["LAPSMITH_SCRIPT"] = "actStart;wait/8000;actExit"
        copy = subprocess.Popen([os.path.join(folder, "lapsmith")], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            status_env = {k: v for k, v in env.items() if k != "LAPSMITH_SCRIPT"}
            def status():
                out = subprocess.run([os.path.join(folder, "lapsmith"), "--status"], env=status_env,
                                     capture_output=True, timeout=30).stdout.decode().split()
                return out[1] if len(out) == 4 and out[0] == "running" else None
            first = None
            for _ in range(100):  # until the copy answers, running
                first = status()
                if first is not None:
                    break
                time.sleep(0.1)
            time.sleep(1.2)  # past the first second of the run
            first = status()
            time.sleep(0.35)
            second = status()
            check("--status with whole seconds shown: the time up to each question", first is not None and
                  second is not None and first != second and not (first.endswith(".00") and second.endswith(".00")),
                  (first, second))
        finally:
            copy.kill()
            copy.wait()

        # Failures: a clear message and an exit code of their own, nothing written.
        folder = new_folder("bad", ini)
        for args, code, message, what in (
                (["--export", "xml"], 2, 'formats "csv" and "json", not "xml"', "a bad format word"),
                (["--export"], 2, "needs a format", "no format word"),
                (["--export", "csv", os.path.join(work, "missing", "x.csv")], 4, "Cannot save", "an unwritable file")):
            result = run(folder, args)
            err = result.stderr.decode()
            check(f"{what}: exit code {code}, the message, nothing on standard output",
                  result.returncode == code and message in err and result.stdout == b"", (result.returncode, err))
        with open("/dev/full", "wb") as full:
            env_run = subprocess.run([os.path.join(folder, "lapsmith"), "--export", "csv"], stdout=full,
                                     stderr=subprocess.PIPE, timeout=60,
                                     env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
            check("a full standard output: exit code 4 and a message",
                  env_run.returncode == 4 and b"standard output" in env_run.stderr, (env_run.returncode, env_run.stderr))
        folder = new_folder("unreadable", None)
        os.makedirs(os.path.join(folder, "Data.ini"))
        result = run(folder, ["--export", "csv"])
        check("an unreadable Data.ini (a folder): exit code 3 and a message naming it",
              result.returncode == 3 and "Data.ini" in result.stderr.decode() and result.stdout == b"",
              (result.returncode, result.stderr))
        folder = new_folder("too-large", b"\xef\xbb\xbf[Main]\r\n" + b"X" * (64 * 1024 * 1024 + 16))
        result = run(folder, ["--export", "csv"])
        check("a Data.ini larger than the store reads: exit code 3", result.returncode == 3, (result.returncode, result.stderr))

        # A program folder nobody may write (mounted read-only): the program uses the user's own
        # Data.ini, and while that does not exist yet the one beside the program as its seed.
        folder = new_folder("read-only", data_ini(now, now, now, False, True, [1000 / day_ms, 2000 / day_ms]))
        config = os.path.join(folder, "..", "config")
        mounted = subprocess.run(["mount", "--bind", folder, folder], capture_output=True).returncode == 0
        if mounted and subprocess.run(["mount", "-o", "remount,ro,bind", folder], capture_output=True).returncode != 0:
            subprocess.run(["umount", folder])
            mounted = False
        if not mounted:
            print("skipped: the read-only program folder needs root to mount it")
        else:
            try:
                result = run(folder, ["--export", "json"])
                doc = json.loads(result.stdout.decode("utf-8")) if result.returncode == 0 else {}
                check("read-only program folder, no user's file: the seed beside the program is read",
                      [lap["totalMs"] for lap in doc.get("laps", [])] == [1000, 2000], (result.returncode, result.stderr))
                check("read-only program folder: no user's folder made", not os.path.exists(os.path.join(config, "Lapsmith")))
                os.makedirs(os.path.join(config, "Lapsmith"))
                with open(os.path.join(config, "Lapsmith", "Data.ini"), "wb") as f:
                    f.write(data_ini(now, now, now, False, True, [3000 / day_ms]))
                user_before = snapshot(os.path.join(config, "Lapsmith"))
                result = run(folder, ["--export", "json"])
                doc = json.loads(result.stdout.decode("utf-8")) if result.returncode == 0 else {}
                check("read-only program folder: the user's own Data.ini is read",
                      [lap["totalMs"] for lap in doc.get("laps", [])] == [3000], (result.returncode, result.stderr))
                check("read-only program folder: the user's Data.ini untouched",
                      snapshot(os.path.join(config, "Lapsmith")) == user_before)
            finally:
                subprocess.run(["umount", folder])

    print("ok" if not failures else f"{len(failures)} FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
