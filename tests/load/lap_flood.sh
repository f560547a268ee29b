#!/usr/bin/env bash
# 100,000 laps at full speed through the Lap command on the real program in a real window:
# every lap is kept (LapsCount=100000 once it ends), every save of the state is one file written
# whole (one temporary file, put in place by one rename), and memory stays bounded. Prints what it
# saw meanwhile: private memory per lap, the longest time between two redraws of the window as the
# X server saw them, and how the title went on changing. Those figures are printed, not judged
# here; scripts/bench judges them.
#
# Usage: lap_flood.sh PROGRAM [XPROBE]
#   PROGRAM  the built program (Langs/ beside it is copied too)
#   XPROBE   the redraw counter (bench/xprobe.cpp); without it the redraw figure is left out
# Needs DISPLAY with a window manager, xdotool, xprop and strace; skips (77) without them.
# LAPSMITH_FIGURES=FILE also writes the figures to FILE as "name value" lines.
set -uo pipefail
program=$1
probe=${2:-}
laps=100000
# Memory the laps may take at most before this counts as unbounded: 2 KiB a lap, far above what
# a lap's time and its row need.
bound_per_lap=2048

[ -n "${DISPLAY:-}" ] || { echo "SKIP: no DISPLAY (needs Xvfb with a window manager)"; exit 77; }
for tool in xdotool xprop $([ "${LAPSMITH_TRACE_SAVES:-1}" = 1 ] && echo strace); do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
cp "$program" "$work/lapsmith"
[ -d "$(dirname "$program")/Langs" ] && cp -r "$(dirname "$program")/Langs" "$work/"
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"

figure() {
    echo "figure: $1 $2"
    if [ -n "${LAPSMITH_FIGURES:-}" ]; then echo "$1 $2" >>"$LAPSMITH_FIGURES"; fi
}
# private_kb PID: Private_Clean + Private_Dirty of the whole process, in kB.
private_kb() { awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}' "/proc/$1/smaps_rollup"; }
# private_parts PID: "clean dirty" in kB.
private_parts() { awk '/^Private_Clean:/ {c = $2} /^Private_Dirty:/ {d = $2} END {print c + 0, d + 0}' "/proc/$1/smaps_rollup"; }
now_ms() { date +%s%3N; }

# The pointer goes to a corner, where it raises no hint over the window.
xdotool mousemove 0 0 2>/dev/null
# The stopwatch runs from the first moment, so the window redraws throughout; the first three
# seconds have no laps yet (the memory to compare with), then the laps pour in as fast as the
# event loop takes them.
# strace slows the program about twofold; scripts/bench, which wants the speed, leaves it out with
# LAPSMITH_TRACE_SAVES=0, and the saves then go unchecked.
trace_saves=${LAPSMITH_TRACE_SAVES:-1}
export LAPSMITH_SCRIPT="actStart;wait/3000;actLap*$laps;wait/2500" QT_QPA_PLATFORM=xcb
if [ "$trace_saves" = 1 ]; then
    strace -f -ff -qq --seccomp-bpf -e trace=open,openat,creat,rename,renameat,renameat2,link,linkat \
        -o "$work/strace.log" "$work/lapsmith" >"$work/out.log" 2>&1 &
    tracer=$!
    pids+=("$tracer")
    # The program is the child of strace that runs the program file: with --seccomp-bpf strace
    # first starts short-lived children of its own to try the filter, and one of those may be
    # the first child listed.
    app_pid() {
        local p
        for p in $(cat "/proc/$tracer/task/$tracer/children" 2>/dev/null); do
            [ "$(readlink -f "/proc/$p/exe" 2>/dev/null)" = "$(readlink -f "$work/lapsmith")" ] && { echo "$p"; return 0; }
        done
        return 1
    }
    wait_for app_pid >/dev/null || { echo "FAILED: the program did not start"; cat "$work/out.log"; exit 1; }
    app=$(app_pid)
else
    "$work/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    tracer=$app
fi
unset LAPSMITH_SCRIPT
pids+=("$app")
# The main window: one the window manager lists as a client (so no tooltip of the program's).
find_window() {
    local clients w
    clients=$(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -oE '0x[0-9a-f]+')
    win=""
    for w in $(xdotool search --pid "$app" --onlyvisible --name 'Lapsmith$' 2>/dev/null); do
        if grep -qix "$(printf '0x%x' "$w")" <<<"$clients"; then win=$w; break; fi
    done
    [ -n "$win" ]
}
wait_for find_window || { echo "FAILED: the window did not appear"; cat "$work/out.log"; exit 1; }
shown=$(now_ms)

# The title, sampled every 100 ms while the program runs: "ms title" whenever it changes.
(
    last=""
    while kill -0 "$app" 2>/dev/null; do
        t=$(xdotool getwindowname "$win" 2>/dev/null) || break
        [ "$t" != "$last" ] && echo "$(now_ms) $t"
        last=$t
        sleep 0.1
    done
) >"$work/titles" &
titles_pid=$!
pids+=("$titles_pid")

# Halfway through the first three seconds, no lap has been taken yet.
sleep 1.5
before_kb=$(private_kb "$app")
before_parts=$(private_parts "$app")
[ $(($(now_ms) - shown)) -lt 2800 ] || echo "note: the memory before the laps was read late; the per-lap figure may be low"
flood_start=$(now_ms)
# Redraws are counted from here until the laps are done. Only what is seen reaches the screen, so
# the window goes on top first.
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowraise "$win" 2>/dev/null
if [ -n "$probe" ] && [ -x "$probe" ]; then
    "$probe" damage "$win" 0 >"$work/redraws" 2>"$work/probe.log" &
    probe_pid=$!
    pids+=("$probe_pid")
else
    echo "note: no redraw counter (build lapsmith_xprobe with libxcb-damage0-dev); no frame figure"
    probe_pid=""
fi

done_line() { grep -q '^script: done' "$work/out.log"; }
# Laps at full speed take one to two minutes under strace; a generous bound for a loaded machine.
for _ in $(seq 3000); do done_line && break; kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
done_line; check "the program takes $laps laps and goes on running" $?
flood_end=$(now_ms)
after_kb=$(private_kb "$app")
after_parts=$(private_parts "$app")
peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$app/status")
grep -o 'script: done, [0-9]* triggers' "$work/out.log"

if [ -n "$probe_pid" ]; then
    kill -TERM "$probe_pid" 2>/dev/null
    wait "$probe_pid" 2>/dev/null
fi

# Ended by the system: the state is saved on the way out.
kill -TERM "$app"
wait "$tracer" 2>/dev/null
wait "$titles_pid" 2>/dev/null

grep -q "^LapsCount=$laps"$'\r'"\\?\$" "$work/Data.ini"; check "the stored state holds LapsCount=$laps" $?
stored=$(grep -c '^Lap[0-9]*=' "$work/Data.ini")
[ "$stored" = "$laps" ]; check "the stored state holds $laps lap times ($stored)" $?

# Each save: one temporary file opened in the program's folder (O_TMPFILE), linked under a
# temporary name "Data.ini." + six letters and renamed over Data.ini (or linked as Data.ini
# itself when there was none). Data.ini is never opened for writing in place.
# strace writes one file per thread (-ff), so no call is split across lines.
if [ "$trace_saves" = 1 ]; then
cat "$work"/strace.log.* | awk -F'"' -v dir="$work" '
    / = -1 / { next }
    /^(open|openat)\(/ && /O_TMPFILE/ && $2 == dir { ++temps; next }
    /^(open|openat|creat)\(/ && $2 == dir "/Data.ini" && /O_WRONLY|O_RDWR|O_TRUNC|^creat/ { ++inplace; next }
    /^(link|linkat)\(/ {
        if ($4 == dir "/Data.ini") ++direct
        else if (index($4, dir "/Data.ini.") == 1) ++linked[$4]
        next
    }
    /^(rename|renameat|renameat2)\(/ && $4 == dir "/Data.ini" { ++renamed[$2]; ++renames; next }
    END {
        bad = 0
        for (t in linked) if (linked[t] != 1 || renamed[t] != 1) { ++bad; print "temporary file " t ": linked " linked[t] ", renamed " renamed[t] + 0 }
        for (t in renamed) if (!(t in linked)) { ++bad; print "renamed without a temporary file: " t }
        print "saves " renames + direct " temporary_files " temps + 0 " renames " renames + 0 " first_links " direct + 0 " in_place_writes " inplace + 0 " mismatched " bad
    }' >"$work/saves"
cat "$work/saves"
read -r _ saves _ temps _ _ _ _ _ inplace _ bad < <(tail -1 "$work/saves")
[ "$saves" -ge 1 ]; check "the state was saved ($saves times)" $?
[ "$saves" = "$temps" ] && [ "$bad" = 0 ]; check "every save is one temporary file put in place by one rename" $?
[ "$inplace" = 0 ]; check "Data.ini is never written in place" $?
else
    echo "note: the saves were not traced (LAPSMITH_TRACE_SAVES=0)"
fi

grown_kb=$((after_kb - before_kb))
per_lap=$(awk -v k="$grown_kb" -v n="$laps" 'BEGIN {printf "%.1f", k * 1024 / n}')
echo "private memory: $before_kb kB with no laps, $after_kb kB with $laps laps; peak resident $peak_kb kB"
echo "  (clean and dirty: ${before_parts/ / + } kB with no laps, ${after_parts/ / + } kB with the laps)"
figure private_bytes_per_lap "$per_lap"
# The clean part is mostly the libraries' pages, private only while no other process maps them,
# so it moves with whatever else runs; the dirty part is the program's own.
dirty_per_lap=$(awk -v a="${before_parts#* }" -v b="${after_parts#* }" -v n="$laps" 'BEGIN {printf "%.1f", (b - a) * 1024 / n}')
figure private_dirty_bytes_per_lap "$dirty_per_lap"
figure private_kb_no_laps "$before_kb"
figure private_kb_laps "$after_kb"
figure peak_kb "$peak_kb"
figure flood_seconds "$(awk -v a="$flood_start" -v b="$flood_end" 'BEGIN {printf "%.1f", (b - a) / 1000}')"
[ "$grown_kb" -lt $((laps * bound_per_lap / 1024)) ]
check "memory stays bounded: $per_lap bytes a lap (bound $bound_per_lap)" $?

if [ -n "$probe_pid" ] && [ -s "$work/redraws" ]; then
    read -r _ redraws _ seconds _ rate _ gap _ < "$work/redraws"
    echo "redraws: $redraws in $seconds s ($rate a second), longest time between two: $gap ms"
    [ "$redraws" = 0 ] && echo "note: not one redraw reached the screen: was the window covered by another?"
    figure redraws_per_second "$rate"
    figure longest_frame_ms "$gap"
fi
# The title while the laps poured in: how often it changed and the longest time it stood still.
awk -v a="$flood_start" -v b="$flood_end" '
    $1 >= a && $1 <= b { if (n) { g = $1 - prev; if (g > longest) longest = g } prev = $1; ++n }
    END { printf "title_changes %d longest_title_ms %d\n", n, (n > 1 ? longest : b - a) }' "$work/titles" >"$work/title_figures"
read -r _ changes _ longest_title < "$work/title_figures"
echo "title: $changes changes while the laps poured in, at most $longest_title ms apart"
figure title_changes "$changes"
figure longest_title_ms "$longest_title"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
