#!/usr/bin/env bash
# crash_consistency.sh PROGRAM [KILLS]
#
# Kills the real program with SIGKILL at random moments, over and over, while it takes laps and
# saves them, and checks "Data.ini" after every kill: it must parse, hold the laps it held before
# the program started followed by an increasing tail, and be either the last state seen complete
# before the kill (old) or that state with more laps (new); temporary files of interrupted saves
# may stay behind, but none older than a minute may pile up beside the file.
#
# The program runs under strace, which records when a save opens its file and when it links it
# into place, so that it is known afterwards whether a kill landed inside a save; strace also
# holds each open of the file or its folder for a while, so that random kills land inside saves
# often. The program's own code runs unchanged. Exit code 0 when every state was sound, 1 when
# one was damaged, 77 when strace is missing or cannot trace here. LAPSMITH_CRASH_VERBOSE=1
# prints when each kill landed.
set -uo pipefail

program=$1
kills=${2:-30}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
if ! command -v strace >/dev/null; then
    echo "SKIP: strace is not installed (scripts/test installs it)"
    exit 77
fi
if ! strace -f -qq -e trace=none true 2>/dev/null; then
    echo "SKIP: strace cannot trace processes here (ptrace is not permitted)"
    exit 77
fi

work=$(mktemp -d)
spid=""
cleanup() {
    if [ -n "$spid" ]; then kill -9 "$spid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT

dir="$work/app"
mkdir -p "$dir" "$work/bus"
chmod 700 "$work/bus"
cp "$program" "$dir/lapsmith"
cp -r "$(dirname "$program")/Langs" "$dir/Langs"
ini="$dir/Data.ini"

# Seed: a running stopwatch started a day ago with 5000 laps.
seed_laps=5000
source "$(dirname "${BASH_SOURCE[0]}")/running_state.sh"
write_running_state "$ini" "$seed_laps"

# laps_of FILE: "LapsCount" and then one lap a line, or "damaged: <why>" when the file is not
# whole: no byte-order mark, no [Main] first, a line without "=", a count that is no number,
# a lap missing or not a number.
laps_of() {
    LC_ALL=C awk '
        function bad(why) { print "damaged: " why; failed = 1; exit }
        { sub(/\r$/, "") }
        NR == 1 {
            if (substr($0, 1, 3) != "\357\273\277") bad("no byte-order mark")
            if (substr($0, 4) != "[Main]") bad("no [Main] first")
            next
        }
        $0 == "" { next }
        /^\[/ { next }
        index($0, "=") == 0 { bad("line " NR " without \"=\"") }
        { k = substr($0, 1, index($0, "=") - 1); v[k] = substr($0, index($0, "=") + 1) }
        END {
            if (failed) exit 1
            if (NR == 0) { print "damaged: empty file"; exit 1 }
            if (!("LapsCount" in v) || v["LapsCount"] !~ /^[0-9]+$/) { print "damaged: no LapsCount"; exit 1 }
            n = v["LapsCount"] + 0
            print n
            for (i = 0; i < n; i++) {
                if (!(("Lap" i) in v)) { print "damaged: Lap" i " missing of " n; exit 1 }
                if (v["Lap" i] !~ /^-?[0-9]+(\.[0-9]+)?([Ee][-+]?[0-9]+)?$/) { print "damaged: Lap" i " is no number"; exit 1 }
                print v["Lap" i]
            }
        }' "$1"
}

# extends OLD NEW: NEW holds the laps of OLD, then zero or more laps, each later than the one before.
# Prints "same", "longer" or "not: <why>".
extends() {
    LC_ALL=C awk '
        FNR == 1 { file++; next }            # the count line
        file == 1 { old[++n] = $0 + 0; next }
        { m++; if (m <= n) { if ($0 + 0 != old[m]) { bad = "lap " m - 1 " changed"; exit } }
          else if ($0 + 0 <= last) { bad = "lap " m - 1 " not after the one before"; exit }
          last = $0 + 0 }
        END {
            if (bad != "") print "not: " bad
            else if (m < n) print "not: " n - m " laps lost"
            else if (m == n) print "same"
            else print "longer"
        }' "$1" "$2"
}

# Whether the traced program was inside a save when it was killed: a save begins when it opens
# a file to write in the folder (an unnamed temporary file, or the file itself) and ends when the
# new file is linked into place (or, written in place, closed).
inside_save() {
    awk -v ini="\"$ini\"" '
        /O_TMPFILE/ && !/= -1/ { inside = 1; next }
        index($0, ini ",") && /O_WRONLY|O_RDWR/ && match($0, /\) = [0-9]+/) {
            inside = 1; inplace = 1; fd = substr($0, RSTART + 4, RLENGTH - 4); next
        }
        /linkat\(/ && index($0, ini ",") { inside = 0; saves++; next }
        inplace && $0 ~ ("close\\(" fd "\\) = 0") { inside = 0; inplace = 0; saves++; next }
        END { print inside + 0, saves + 0 }' "$1"
}

leftovers() { find "$dir" -maxdepth 1 -name 'Data.ini.??????' | wc -l; }

# program_of STRACE_PID: the child of strace that runs the program file. strace may first start
# short-lived children of its own (to try what the kernel offers), and one of those may be listed
# while the program is not there yet.
program_of() {
    local p
    for p in $(ps -o pid= --ppid "$1" 2>/dev/null); do
        [ "$(readlink -f "/proc/$p/exe" 2>/dev/null)" = "$(readlink -f "$dir/lapsmith")" ] && { echo "$p"; return 0; }
    done
    return 1
}

# What an earlier kill between naming the new file and renaming it would have left: the program
# removes such a file at its first save once it is a minute old.
printf '\357\273\277[Main]\r\nLapsCount=1\r\n' >"$dir/Data.ini.kQzRwT"
touch -d '-5 minutes' "$dir/Data.ini.kQzRwT"

laps_of "$ini" >"$work/prev" || { echo "FAILED: the seed does not parse: $(cat "$work/prev")"; exit 1; }
cp "$work/prev" "$work/seen"

count_kills=0 count_between=0 count_inside=0 count_old=0 count_new=0 count_damaged=0 count_piled=0 max_leftovers=0
lap_pause=1100
hold_us=450000
for run in $(seq "$kills"); do
    start_us=${EPOCHREALTIME/./}
    # A fifth of the kills land at a random moment of the start-up; the others at a random moment
    # of the 3.3 s after the file first changed, when laps are taken and saved every 1.1 s. Timed
    # from what the program has done rather than from its start, so that a slow start on a busy
    # machine does not move the kills away from the saves.
    if (( RANDOM % 5 == 0 )); then
        phase=start kill_us=$((200000 + RANDOM * 1800000 / 32767))
    else
        phase=saves kill_us=$((RANDOM * 3300000 / 32767))
    fi
    first_stamp=$(stat -c '%i %Y %s' "$ini" 2>/dev/null)
    LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=offscreen LAPSMITH_SCRIPT="actLap*100000/$lap_pause" \
        strace -f -qq -tt -o "$work/trace" -P "$dir" -P "$ini" -e trace=openat,close,linkat \
        -e inject=openat:delay_exit=$hold_us \
        "$dir/lapsmith" >/dev/null 2>"$work/stderr" &
    spid=$!
    ppid_prog=""
    last_stamp=""
    changed_us=""
    while :; do
        now_us=${EPOCHREALTIME/./}
        [ -z "$ppid_prog" ] && ppid_prog=$(program_of "$spid")
        # The last complete state seen: read each time the file is replaced.
        stamp=$(stat -c '%i %Y %s' "$ini" 2>/dev/null)
        if [ "$stamp" != "$last_stamp" ]; then
            last_stamp=$stamp
            if laps_of "$ini" >"$work/glimpse" 2>/dev/null; then cp "$work/glimpse" "$work/seen"; fi
            if [ -z "$changed_us" ] && [ "$stamp" != "$first_stamp" ]; then changed_us=$now_us; fi
        fi
        if [ "$phase" = start ]; then
            (( now_us - start_us >= kill_us )) && break
        elif [ -n "$changed_us" ]; then
            (( now_us - changed_us >= kill_us )) && break
        fi
        (( now_us - start_us >= 60000000 )) && { echo "run $run: the file did not change within 60 s"; break; }
        kill -0 "$spid" 2>/dev/null || break
        sleep 0.02
    done
    # On a busy machine strace may start the program only after its kill was due: it is killed as
    # soon as it is there, never left running for the wait below.
    for _ in $(seq 1500); do
        [ -n "$ppid_prog" ] && break
        kill -0 "$spid" 2>/dev/null || break
        sleep 0.02
        ppid_prog=$(program_of "$spid")
        now_us=${EPOCHREALTIME/./}
    done
    kill_after=$(( (now_us - start_us) / 1000 ))ms
    [ -n "${LAPSMITH_CRASH_VERBOSE:-}" ] && echo "run $run: $phase $((kill_us / 1000))ms, changed at $(( ${changed_us:-0} ? (changed_us - start_us) / 1000 : -1 ))ms, killed at $kill_after"
    if [ -n "$ppid_prog" ]; then kill -9 "$ppid_prog" 2>/dev/null; fi
    wait "$spid" 2>/dev/null
    status=$?
    spid=""
    count_kills=$((count_kills + 1))
    if [ "$status" != 137 ]; then
        echo "run $run: FAILED: the program ended with status $status before the kill:"
        tail -5 "$work/stderr"
        count_damaged=$((count_damaged + 1))
        continue
    fi

    read -r inside saves < <(inside_save "$work/trace")
    [ "$inside" = 1 ] && count_inside=$((count_inside + 1))
    verdict=""
    if ! laps_of "$ini" >"$work/now"; then
        verdict=$(cat "$work/now")
    else
        verdict=$(extends "$work/prev" "$work/now")
        if [ "${verdict%%:*}" != "not" ]; then
            verdict=$(extends "$work/seen" "$work/now")
        fi
    fi
    # Inside a save the file holds the state before it (old) or, had it just landed, the one after
    # (new); between saves it holds the state of the last save.
    case "$verdict" in
        same) if [ "$inside" = 1 ]; then count_old=$((count_old + 1)); else count_between=$((count_between + 1)); fi ;;
        longer) if [ "$inside" = 1 ]; then count_new=$((count_new + 1)); else count_between=$((count_between + 1)); fi ;;
        *)
            count_damaged=$((count_damaged + 1))
            echo "run $run: DAMAGED after a kill at ${kill_after} (inside a save: $inside): $verdict"
            ;;
    esac
    # Leftovers of earlier kills go at the first write of a later start once they are a minute old.
    n=$(leftovers)
    [ "$n" -gt "$max_leftovers" ] && max_leftovers=$n
    if [ "$saves" -gt 0 ]; then
        stale=$(find "$dir" -maxdepth 1 -name 'Data.ini.??????' ! -newermt "@$(( start_us / 1000000 - 65 ))" | wc -l)
        if [ "$stale" -gt 0 ]; then
            count_piled=$((count_piled + 1))
            echo "run $run: $stale temporary files older than a minute are still there after a save"
        fi
    fi
    if [ "${verdict%%:*}" != "not" ] && [ "${verdict%%:*}" != "damaged" ]; then
        cp "$work/now" "$work/prev"
        cp "$work/now" "$work/seen"
    fi
done

laps_now=$(head -1 "$work/prev")
echo "kills: $count_kills, inside a save: $count_inside (old state: $count_old, new state: $count_new), between saves: $count_between, damaged: $count_damaged"
echo "laps in the file at the end: $laps_now (seeded $seed_laps); temporary files beside it at most: $max_leftovers; piled up: $count_piled"
if [ -e "$dir/Data.ini.kQzRwT" ]; then
    echo "FAILED: the leftover of an earlier save, five minutes old, is still there"
    exit 1
fi
[ "$count_damaged" -eq 0 ] && [ "$count_piled" -eq 0 ] || exit 1
# Kills inside saves are what this test is about; too few means it proved little.
[ "$count_inside" -ge $((kills / 6)) ] || { echo "FAILED: only $count_inside kills landed inside a save"; exit 1; }
exit 0
