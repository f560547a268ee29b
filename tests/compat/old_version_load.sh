#!/usr/bin/env bash
# A Data.ini written by this version, with notes on the laps of two stopwatches and the window's
# options, is opened by the version before notes (built once from the repository's history into
# a cache folder, then reused): its laps and stopwatches come back as they were, and what it
# writes back keeps this version's notes.
# Arguments: this version's program, the add_notes helper, the source folder (a git work tree)
# and the cache folder of the earlier build. Skipped (77) when that build cannot be made.
set -uo pipefail
program=$1
add_notes=$2
source_dir=$3
cache=$4
old_commit=${LAPSMITH_OLD_COMMIT:-2622007}

work=$(mktemp -d)
app=""
cleanup() { [ -n "$app" ] && kill -9 "$app" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"

# The earlier version's program, built once: the sources of that commit unpacked (no work tree of
# the repository is added) and only the program built. A build that failed is not tried again
# until the cache folder is removed.
old_program() {
    local stamp="$cache/built-$old_commit"
    if [ ! -x "$cache/build/lapsmith" ] || [ ! -f "$stamp" ]; then
        [ -f "$cache/failed-$old_commit" ] && return 1
        git -C "$source_dir" rev-parse --verify --quiet "$old_commit^{commit}" >/dev/null || return 1
        rm -rf "$cache/src" "$cache/build"
        mkdir -p "$cache/src" || return 1
        echo "building $old_commit into $cache (once)"
        if ! git -C "$source_dir" archive "$old_commit" | tar -x -C "$cache/src" ||
            ! cmake -S "$cache/src" -B "$cache/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$cache/configure.log" 2>&1 ||
            ! nice cmake --build "$cache/build" --parallel 4 --target lapsmith >"$cache/build.log" 2>&1; then
            touch "$cache/failed-$old_commit"
            return 1
        fi
        touch "$stamp"
    fi
    return 0
}

mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if ! old_program; then
    echo "SKIP: the program of $old_commit could not be built (see $cache/*.log)"
    exit 77
fi
flock -u 9

# This version writes the file: two stopwatches stopped with laps (three and two), then notes on
# every lap through its own store. The options are its own (stay on top, the metronome) and those
# of the list's columns and the time format, which this version keeps in [Main] as well.
new=$work/new
old=$work/old
mkdir -p "$new" "$old"
cp "$program" "$new/lapsmith"
cp -r "$(dirname "$program")/Langs" "$new/" 2>/dev/null
cp "$cache/build/lapsmith" "$old/lapsmith"
cp -r "$cache/build/Langs" "$old/" 2>/dev/null

printf '\xEF\xBB\xBF[Main]\r\nStayOnTop=1\r\nMetronomeOn=1\r\nLapListHeader=1\r\nLapDifference=1\r\nLapMarks=1\r\nTimeFormat=tenths\r\n' \
    >"$new/Data.ini"
LAPSMITH_SCRIPT="actStart;actLap*3/300;actStop;actNewStopwatch;actStart;actLap*2/300;actStop;wait/1500;actExit" \
    QT_QPA_PLATFORM=xcb timeout 30 "$new/lapsmith" >"$work/new.log" 2>&1
ended=$?
[ "$ended" = 0 ] && [ "$(tr -d '\r' <"$new/Data.ini" | grep -c '^LapsCount=[32]$')" = 2 ]
check "this version took the laps on two stopwatches and ended (exit code $ended)" $?
"$add_notes" "$new/Data.ini" >"$work/notes.log" 2>&1; check "the notes were added ($(tr '\n' ' ' <"$work/notes.log"))" $?

section() { tr -d '\r' <"$1" | sed '1s/^\xEF\xBB\xBF//' | awk -v s="[$2]" '/^\[/{on = ($0 == s)} on && !/^\[/'; }
value() { section "$1" "$2" | sed -n "s/^$3=//p"; }
grep -q '^Note2=\\u0020two\\nlines\\t\[Main\]\\u0020' <(section "$new/Data.ini" Main); check "[Main] holds the escaped notes" $?
[ "$(value "$new/Data.ini" Main MetronomeOn)" = 1 ] && [ "$(value "$new/Data.ini" Main StayOnTop)" = 1 ]
check "the options are in the file" $?
cp "$new/Data.ini" "$old/Data.ini"
cp "$new/Data.ini" "$work/written.ini"

# What the laps are, by this version's export, and by the earlier version's reading of the same file.
"$new/lapsmith" --export json "$work/new.json" >/dev/null 2>&1; check "this version exports the file" $?
"$old/lapsmith" --export json "$work/old.json" >/dev/null 2>&1; check "the earlier version exports the file" $?
python3 - "$work/new.json" "$work/old.json" <<'PY'
import json, sys
new, old = (json.load(open(p, encoding="utf-8")) for p in sys.argv[1:3])
# The exact fields: the text ones follow each version's time format (this one shows tenths here).
strip = lambda laps: [{k: v for k, v in lap.items() if k.endswith("Ms") or k in ("lap", "number")} for lap in laps]
assert new["state"] == old["state"] == "stopped", (new["state"], old["state"])
assert new["totalMs"] == old["totalMs"] and new["lapTimeMs"] == old["lapTimeMs"]
assert strip(new["laps"]) == strip(old["laps"]) and len(new["laps"]) == 3
assert [lap["note"] for lap in new["laps"]] == ['start, "fast" = 1', "", " two\nlines\t[Main] "], new["laps"]
assert all(lap["note"] == "" for lap in old["laps"])
print("first stopwatch: %d laps, total %d ms, both versions alike" % (len(old["laps"]), old["totalMs"]))
PY
check "the earlier version reads the first stopwatch's laps and times as this one" $?

# The earlier program on the file: both stopwatches come back as they were.
expected_second=$(value "$old/Data.ini" Stopwatch2 LapsCount)
LAPSMITH_INSTANCE_DIR=$work/bus QT_QPA_PLATFORM=xcb "$old/lapsmith" >"$work/old.log" 2>&1 &
app=$!
wait_for_window "$app"; check "the earlier version shows its window" $?
status() { LAPSMITH_INSTANCE_DIR=$work/bus "$old/lapsmith" --status "$@" 2>/dev/null; }
wait_until 10 eval '[ -n "$(status)" ]'
read -r state1 total1 _ laps1 <<<"$(status --stopwatch 1)"
read -r state2 total2 _ laps2 <<<"$(status --stopwatch 2)"
# The earlier version shows hundredths: this version's exact total in that form.
new_total=$(python3 -c 'import json,sys
ms = json.load(open(sys.argv[1]))["totalMs"]
print("%02d:%02d:%02d.%02d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000 // 10))' "$work/new.json")
[ "$state1" = stopped ] && [ "$laps1" = 3 ] && [ "$total1" = "$new_total" ]
check "the first stopwatch comes back stopped with 3 laps at $new_total ($state1 $total1 $laps1)" $?
[ "$state2" = stopped ] && [ "$laps2" = "$expected_second" ] && [ "$laps2" = 2 ]
check "the second stopwatch comes back stopped with 2 laps ($state2 $total2 $laps2)" $?
[ "$(value "$old/Data.ini" Main MetronomeOn)" = 1 ] && [ "$(value "$old/Data.ini" Main StayOnTop)" = 1 ] &&
    [ "$(value "$old/Data.ini" Main TimeFormat)" = tenths ]
check "the earlier version takes the options it knows and keeps the others" $?

# Its own save (a lap taken and deleted changes nothing in the laps; Exit writes the state).
LAPSMITH_INSTANCE_DIR=$work/bus "$old/lapsmith" --remote exit >/dev/null 2>&1
wait_until 10 eval '! kill -0 '"$app"' 2>/dev/null'; check "the earlier version ends" $?
wait "$app" 2>/dev/null
app=""
for s in Main Stopwatch2; do
    diff <(section "$work/written.ini" "$s" | grep -E '^(Lap[0-9]|LapsCount|IsClear|IsStopped|Note)') \
         <(section "$old/Data.ini" "$s" | grep -E '^(Lap[0-9]|LapsCount|IsClear|IsStopped|Note)') >/dev/null
    check "[$s]: the earlier version wrote back its laps as they were and kept the notes" $?
done
# And this version reads its notes again from the file the earlier one wrote.
cp "$old/Data.ini" "$new/Data.ini"
"$new/lapsmith" --export json "$work/again.json" >/dev/null 2>&1
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["laps"][2]["note"] == " two\nlines\t[Main] "' \
    "$work/again.json"
check "this version reads the notes back after the earlier one saved" $?

echo "passed $passes, failed $failures"
[ "$failures" = 0 ]
