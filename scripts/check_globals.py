#!/usr/bin/env python3
"""Fails when the program holds a mutable object at namespace scope that the list below lacks.

Usage: check_globals.py PROGRAM SOURCE_ROOT

The program's objects are handed to what uses them (the store, the language catalog, the row
palette: see app/Lapsmith.cpp); nothing program-wide is written from here and read from there.
This reads the program file's own data symbols (nm -C: b, B, d, D and u, the writable sections and
the unique ones), leaves out what the toolchain and Qt's moc make (type information, meta objects,
guard variables) and the statics inside functions, and looks up the definition of each remaining
one in the sources: one declared const or constexpr (a const QString needs its constructor at
start-up and lands in a writable section too) is fine; any other one fails the check, with its
file and line, unless ALLOWED names it.
"""

import pathlib
import re
import subprocess
import sys

# Mutable namespace-scope objects that stay, each with why. A new one belongs here only with a
# reason as good as these; better, hand an object to what uses it.
ALLOWED = {
    # The clock seam: tests put their own clock in; an atomic pointer, read on every thread.
    "currentClock": "common/DateTime.cpp",
    # The system clock: no state but a cache of the zone offset (atomic); Clock::now() is const.
    "systemClock": "common/DateTime.cpp",
    # Settings of the whole process read by pure functions everywhere (the 8-bit encoding, the
    # time separator) and what the system is; set once at start-up.
    "s_ansiEncoding": "common/TextEncoding.cpp",
    "s_timeSeparator": "stopwatch/TimeText.cpp",
    "vistaOrLater": "common/OrvantaLib.cpp",
    "win8OrLater": "common/OrvantaLib.cpp",
    # Test seams of the message box and the document opener, and the busy cursor's nesting.
    "errorReportHandler": "common/OrvantaLibGui.cpp",
    "openDocumentHandler": "common/OrvantaLibGui.cpp",
    "s_busyCursorCount": "common/OrvantaLibGui.cpp",
    # A signal handler can reach nothing else: the pipe it writes to, and the bus it wakes.
    "signalPipe": "app/ShutdownSignals.cpp",
    "currentBus": "app/InstanceBus.cpp",
    # Made by a Qt header in common/OrvantaLib.cpp's object, defined in no source of ours.
    "dummy": None,
}

# Symbols the toolchain and Qt make, never an object of ours.
MADE_BY_TOOLS = re.compile(
    r"^(typeinfo|vtable|VTT|guard variable|construction vtable)\b"
    r"|staticMetaObject$|qt_incomplete_metaTypeArray|qt_meta_|qt_version_tag|QtPrivate::|std::|^__|^_|"
    r"DW\.ref\.|^completed\.\d+$|\.")
# A static inside a function: "f(int)::x", "f() const::x", "lambda#1}::x".
FUNCTION_LOCAL = re.compile(r"(\)|\}|\) const)::[\w~]+$")
LAYERS = ("common", "settings", "i18n", "stopwatch", "export", "ui", "app")


def data_symbols(program):
    out = subprocess.run(["nm", "-C", "--defined-only", str(program)], check=True, capture_output=True,
                         text=True).stdout
    for line in out.splitlines():
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[1] in "bBdDu":
            yield parts[2]


def sources(root):
    for layer in LAYERS:
        for path in sorted((root / layer).rglob("*")):
            if path.suffix in (".h", ".cpp") and path.is_file():
                yield path


def definitions(root, name):
    """(file, line number, text) of each line that looks like the definition of name."""
    pattern = re.compile(r"^\s*(?P<before>[^;{}=]*?)\b" + re.escape(name) + r"\b\s*(\[[^\]]*\])*\s*(=|\{|;|\()")
    for path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, start=1):
                match = pattern.match(line)
                if not match or not match.group("before").strip():
                    continue
                before = match.group("before")
                if before.strip().startswith(("return", "using", "case", "#", "//", "*", "delete", "if ", "if(",
                                              "for ", "while ", "else", "emit ")):
                    continue
                if before.count("(") != before.count(")"):
                    continue  # an argument or a parameter, not a definition
                yield path.relative_to(root).as_posix(), number, line.rstrip(), before


def is_const(before):
    # Only the object's own qualifiers count, not those inside template or parameter lists.
    outer = ""
    depth = 0
    for c in before:
        if c in "<(":
            depth += 1
        elif c in ">)":
            depth = max(0, depth - 1)
        elif depth == 0:
            outer += c
    words = outer.replace("*", " * ").replace("&", " & ").split()
    if "constexpr" in words:
        return True
    if "const" not in words:
        return False
    # "const char *p" is a pointer one may point elsewhere; "char *const p" is not.
    if "*" in words:
        return words[-1] == "const"
    return True


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    program, root = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    faults = []
    seen = set()
    for symbol in data_symbols(program):
        own = symbol.removeprefix("(anonymous namespace)::")
        if MADE_BY_TOOLS.search(own) or FUNCTION_LOCAL.search(own) or own in seen:
            continue
        seen.add(own)
        name = own.rsplit("::", 1)[-1]
        if not re.fullmatch(r"[A-Za-z_]\w*", name):
            continue
        found = list(definitions(root, name))
        if name in ALLOWED and (ALLOWED[name] is None and not found
                                or any(f == ALLOWED[name] for f, _, _, _ in found)):
            continue
        if not found:
            faults.append(f"{own}: a writable object of the program, and no definition of it in the sources")
            continue
        mutable = [(f, n, t) for f, n, t, before in found if not is_const(before)]
        if mutable and len(mutable) == len(found):
            for f, n, t in mutable:
                faults.append(f"{f}:{n}: {own} is a program-wide mutable object: {t.strip()}")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} program-wide mutable object(s): hand an object to what uses it "
              "(see scripts/check_globals.py)", file=sys.stderr)
        return 1
    print(f"no program-wide mutable objects ({len(seen)} data symbols read, {len(ALLOWED)} allowed)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
