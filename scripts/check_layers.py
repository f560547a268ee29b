#!/usr/bin/env python3
"""Fails when a source of the program includes a folder that its layer may not use.

Usage: check_layers.py [SOURCE_ROOT]

Every file of the program's folders is read for its #include "folder/..." lines; each is held
against LAYERS below, the one place that says which folder may use which. A folder is a layer:
common at the bottom, then settings and i18n, stopwatch, export, the ui folders, and app on top.
The build runs this before it compiles anything (the target lapsmith_layer_check); a wrong-way
include stops the build with one line per include: the file, the line, and the two layers.
"""

import pathlib
import re
import sys

# Each folder, and the folders below it that it may include from. Only downward arrows belong
# here: a folder never lists one that lists it.
LAYERS = {
    "common": set(),
    "settings": {"common"},
    "i18n": {"common"},
    "stopwatch": {"common", "settings"},
    "export": {"common", "settings", "i18n", "stopwatch"},
    "ui/widgets": {"common", "settings", "i18n", "stopwatch", "export"},
    "ui/help": {"common", "settings", "i18n", "stopwatch", "export", "ui/widgets"},
    "ui/floating": {"common", "settings", "i18n", "stopwatch", "export", "ui/widgets"},
    "ui/main": {"common", "settings", "i18n", "stopwatch", "export", "ui/widgets", "ui/help", "ui/floating"},
    "app": {"common", "settings", "i18n", "stopwatch", "export", "ui/widgets", "ui/help", "ui/floating", "ui/main"},
}

# Includes that still run the wrong way, each by file and header, until they are taken out.
EXCEPTIONS = {
}

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(relative_path):
    """The layer a path (relative to the source root, with '/') lies in, or None."""
    parts = relative_path.split("/")
    if len(parts) >= 3 and parts[0] == "ui":
        name = "ui/" + parts[1]
    else:
        name = parts[0]
    return name if name in LAYERS else None


def check(root):
    faults = []
    for layer in sorted(LAYERS):
        folder = root / layer
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            source = path.relative_to(root).as_posix()
            own = layer_of(source)
            if own != layer:
                continue  # a file of a deeper layer's folder (ui/main under ui) is read there
            with open(path, encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, start=1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    target = layer_of(header)
                    if target is None or target == own:
                        continue
                    if target in LAYERS[own] or (source, header) in EXCEPTIONS:
                        continue
                    allowed = ", ".join(sorted(LAYERS[own])) or "no other folder"
                    how = "is above it" if own in LAYERS[target] or _above(target, own) else "is outside what it may use"
                    faults.append(f'{source}:{number}: includes "{header}": layer {own} may not use '
                                  f'layer {target}, which {how} ({own} may use: {allowed})')
    return faults


def _above(upper, lower):
    """Whether upper may reach lower through the layers, so that lower using it runs upward."""
    seen, todo = set(), [upper]
    while todo:
        name = todo.pop()
        for below in LAYERS.get(name, ()):
            if below == lower:
                return True
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return False


def main(argv):
    root = pathlib.Path(argv[1] if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = check(root)
    for fault in faults:
        print(f"layer check: {fault}", file=sys.stderr)
    if faults:
        print(f"layer check: {len(faults)} include(s) run the wrong way; the layers are listed in "
              f"scripts/check_layers.py", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
