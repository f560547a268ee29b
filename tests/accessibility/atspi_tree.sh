#!/usr/bin/env bash
# The running program as a screen reader sees it over AT-SPI: started with three laps taken and the
# stopwatch running, its tree is printed and checked by atspi_dump.py. Runs inside atspi_session.sh.
# usage: atspi_tree.sh PROGRAM
set -uo pipefail
program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null \
    || { echo "SKIP: python3-gi with gir1.2-atspi-2.0 is missing"; exit 77; }

work=$(mktemp -d)
app=""
cleanup() {
    if [ -n "$app" ]; then kill "$app" 2>/dev/null; wait "$app" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT
cp "$program" "$work/lapsmith"
[ -d "$(dirname "$program")/Langs" ] && cp -r "$(dirname "$program")/Langs" "$work/"

LAPSMITH_SCRIPT='actStart;wait/300;actLap;wait/300;actLap;wait/300;actLap' "$work/lapsmith" >"$work/out.log" 2>&1 &
app=$!
for _ in $(seq 600); do
    grep -q 'script: done' "$work/out.log" && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
grep -q 'script: done' "$work/out.log" || { echo "FAILED: the program did not take its laps"; cat "$work/out.log"; exit 1; }

"$python" "$here/atspi_dump.py" --pid "$app" --laps 3 ${LAPSMITH_A11Y_TREE:+--save "$LAPSMITH_A11Y_TREE"}
