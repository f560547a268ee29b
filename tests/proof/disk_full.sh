#!/usr/bin/env bash
# disk_full.sh PROGRAM
#
# The real program on a small file system of its own that fills up while laps are taken with F4
# on the keyboard: every save that fails is told once in the window's message bar (as a screen
# reader hears it over AT-SPI: the bar's text is given anew for each failed save), no dialog
# window ever shows (read from the X server), every F4 pressed adds its lap, "Data.ini" stays as
# it was before the disk filled, and once there is room again the next save holds every lap taken
# meanwhile and removes the bar.
#
# Saves are counted from strace: each save of the stopwatch opens an unnamed file in the folder
# on the saving thread and, when it succeeds, links it into place. Needs DISPLAY (Xvfb with a
# window manager), root for the mount, strace, xdotool, and the AT-SPI pieces of
# tests/accessibility/atspi_session.sh (which this script starts itself in); exit code 77 when
# one is missing.
set -uo pipefail

program=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
[ -n "${DISPLAY:-}" ] || skip "no DISPLAY; this test runs under the Xvfb that scripts/test starts"
for tool in strace xdotool xprop; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
[ "$(id -u)" = 0 ] || skip "mounting the small file system this test fills needs root"
python=/usr/bin/python3
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null \
    || skip "python3-gi with gir1.2-atspi-2.0 is missing"
if [ -z "${LAPSMITH_DISK_FULL_INSIDE:-}" ]; then
    LAPSMITH_DISK_FULL_INSIDE=1 exec bash "$here/../accessibility/atspi_session.sh" bash "$0" "$@"
fi

work=$(mktemp -d)
dir="$work/app"
mkdir -p "$dir" "$work/bus"
chmod 700 "$work/bus"
spid=""
prog=""
watcher=""
presser=""
mounted=0
cleanup() {
    if [ -n "$presser" ]; then kill "$presser" 2>/dev/null; wait "$presser" 2>/dev/null; fi
    if [ -n "$watcher" ]; then kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null; fi
    if [ -n "$prog" ]; then kill -9 "$prog" 2>/dev/null; fi
    if [ -n "$spid" ]; then wait "$spid" 2>/dev/null; fi
    if [ "$mounted" = 1 ]; then umount "$dir"; fi
    rm -rf "$work"
}
trap cleanup EXIT

# Room for the program, its languages and a megabyte.
size=$(( $(stat -c %s "$program") + $(du -sb "$(dirname "$program")/Langs" | cut -f1) + 1024 * 1024 ))
mount -t tmpfs -o "size=$size,mode=0755" tmpfs "$dir" 2>"$work/mount.err" ||
    skip "cannot mount a tmpfs here ($(cat "$work/mount.err")); saves on a full disk are not checked"
mounted=1
cp "$program" "$dir/lapsmith"
cp -r "$(dirname "$program")/Langs" "$dir/Langs"
ini="$dir/Data.ini"

failures=0
check() {
    if [ "$2" = 0 ]; then echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}
# wait_for SECONDS COMMAND...: true once the command succeeds, polling.
wait_for() {
    local limit=$(( $1 * 10 )) _
    shift
    for _ in $(seq "$limit"); do
        "$@" && return 0
        kill -0 "$spid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# A running stopwatch started a day ago with 2000 laps.
seed_laps=2000
source "$(dirname "${BASH_SOURCE[0]}")/running_state.sh"
write_running_state "$ini" "$seed_laps"

laps_count() { LC_ALL=C sed -n 's/^LapsCount=\([0-9]*\)\r$/\1/p' "$1"; }
# whole FILE: every lap the count names is there, with a number.
whole() {
    LC_ALL=C awk '{ sub(/\r$/, ""); p = index($0, "="); if (p) v[substr($0, 1, p - 1)] = substr($0, p + 1) }
        END { n = v["LapsCount"]; if (n !~ /^[0-9]+$/) exit 1
              for (i = 0; i < n; i++) if (v["Lap" i] !~ /^[0-9.Ee+-]+$/) exit 1 }' "$1"
}
# Saves of the stopwatch so far (on threads other than the main one), and how many failed.
saves() {
    awk -v main="$prog" '
        $1 == main { next }
        /O_TMPFILE/ && !/= -1/ { open[$1] = 1; started++; next }
        /linkat\(/ && open[$1] { open[$1] = 0; linked++ }
        END { print started + 0, started - linked }' "$work/trace"
}
failed_saves() { local s f; read -r s f < <(saves); echo "$f"; }
dialogs() {
    local w n=0
    for w in $(xdotool search --onlyvisible --pid "$prog" 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && n=$((n + 1))
    done
    echo "$n"
}
main_window_shown() { [ -n "$(xdotool search --onlyvisible --pid "$prog" --name ' - Lapsmith$' 2>/dev/null)" ]; }
laps_above() { local n; n=$(laps_count "$ini"); [ -n "$n" ] && [ "$n" -gt "$1" ] && whole "$ini"; }
failed_at_least() { [ "$(failed_saves)" -ge "$1" ]; }
# What the message bar told, as the AT-SPI watcher heard it.
bar_messages() { grep -c '^shown .*Data\.ini' "$work/bar" 2>/dev/null; }
bar_state() { grep '^state ' "$work/bar" 2>/dev/null | tail -n 1 | cut -d' ' -f2; }
bar_matches() { [ "$(bar_messages)" -eq "$(failed_saves)" ]; }
bar_hidden_now() { [ "$(bar_state)" = hidden ]; }
presses() { wc -l <"$work/presses"; }
no_dialogs_so_far=0
note_dialogs() { [ "$(dialogs)" = 0 ] || no_dialogs_so_far=1; }

# The stopwatch runs; the laps come from the keyboard.
(cd "$dir" && exec env LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=xcb \
    strace -f -qq -tt -o "$work/trace" -P "$dir" -P "$ini" -e trace=openat,linkat ./lapsmith) 2>"$work/stderr" &
spid=$!
for _ in $(seq 100); do
    # The child of strace that runs the program file: strace may first start short-lived children
    # of its own, and one of those may be listed while the program is not there yet.
    prog=""
    for p in $(ps -o pid= --ppid "$spid" 2>/dev/null); do
        [ "$(readlink -f "/proc/$p/exe" 2>/dev/null)" = "$(readlink -f "$dir/lapsmith")" ] && prog=$p
    done
    [ -n "$prog" ] && break
    sleep 0.1
done
[ -n "$prog" ] || { echo "FAILED: the program did not start"; cat "$work/stderr"; exit 1; }

wait_for 60 main_window_shown
check "the main window is shown" $?
"$python" "$here/message_bar_watch.py" --pid "$prog" --holding Data.ini --out "$work/bar" &
watcher=$!
wait_for 60 grep -q '^ready' "$work/bar"
check "the program is on the accessibility bus" $?
main=$(xdotool search --onlyvisible --pid "$prog" --name ' - Lapsmith$' 2>/dev/null | head -n 1)
xdotool windowactivate --sync "$main" 2>/dev/null
# F4 every 1.5 s to whatever window has the keyboard; each press is saved a second later.
: >"$work/presses"
(while :; do xdotool key F4 && echo F4 >>"$work/presses"; sleep 1.5; done) &
presser=$!
wait_for 60 laps_above "$seed_laps"
check "laps are saved while there is room" $?

# Fill the disk, in large pieces and then in pages, and keep the file as it was.
read -r _ failed_before < <(saves)
dd if=/dev/zero of="$dir/filler" bs=64k status=none 2>/dev/null
dd if=/dev/zero of="$dir/filler2" bs=4k status=none 2>/dev/null
dd if=/dev/zero of="$dir/filler3" bs=1 count=4096 status=none 2>/dev/null
cp "$ini" "$work/before-full"
check "no save failed while there was room ($failed_before)" "$([ "$failed_before" = 0 ]; echo $?)"

wait_for 60 failed_at_least 3
result=$?
check "saves fail on the full disk ($(failed_saves) so far)" $result
cmp -s "$ini" "$work/before-full"
check "\"Data.ini\" stays as it was while the disk is full" $?
wait_for 30 bar_matches
result=$?
check "the bar tells each failed save once while full: $(bar_messages) messages, $(failed_saves) failed saves" $result
check "the bar shows while the disk is full ($(bar_state))" "$([ "$(bar_state)" = visible ]; echo $?)"
note_dialogs
check "no dialog window while the disk is full ($(dialogs))" "$([ "$(dialogs)" = 0 ]; echo $?)"

# Room again: the next save holds every lap, including those whose saves failed.
rm -f "$dir/filler" "$dir/filler2" "$dir/filler3"
laps_full=$(laps_count "$work/before-full")
failed_full=$(failed_saves)
wait_for 60 laps_above $((laps_full + failed_full))
result=$?
check "once there is room, the next save holds the laps taken meanwhile ($laps_full before, $(laps_count "$ini") now, $failed_full failed saves)" $result
wait_for 30 bar_hidden_now
result=$?
check "the save that succeeds removes the bar ($(bar_state))" $result
head -n $((laps_full + 7)) "$work/before-full" | LC_ALL=C grep '^Lap[0-9]' >"$work/old-laps"
LC_ALL=C grep '^Lap[0-9]' "$ini" | head -n "$(wc -l <"$work/old-laps")" | cmp -s - "$work/old-laps"
check "the laps saved before the disk filled are kept" $?
# A save after that succeeds too, and no report came for the saves that succeeded.
read -r started_now _ < <(saves)
wait_for 30 eval '[ "$(saves | cut -d" " -f1)" -gt $((started_now + 1)) ]'
read -r started_end failed_end < <(saves)
check "saves succeed again ($started_end saves, $failed_end failed, as many as while full: $failed_full)" \
    "$([ "$failed_end" = "$failed_full" ]; echo $?)"
check "no message for a save that succeeded: $(bar_messages) messages for $failed_end failed saves" \
    "$([ "$(bar_messages)" = "$failed_end" ]; echo $?)"
# No key was lost: the laps stored are those of the file plus one for each F4 pressed.
kill "$presser" 2>/dev/null; wait "$presser" 2>/dev/null; presser=""
pressed=$(presses)
wait_for 30 eval '[ "$(laps_count "$ini")" = $((seed_laps + pressed)) ]'
result=$?
check "every F4 pressed added its lap: $pressed presses, $(( $(laps_count "$ini") - seed_laps )) laps stored" $result
note_dialogs
check "no dialog window was shown at any check" "$no_dialogs_so_far"
kill -0 "$prog" 2>/dev/null
check "the program still runs" $?

[ "$failures" = 0 ] && echo "all checks passed" || echo "$failures checks FAILED"
[ "$failures" = 0 ]
