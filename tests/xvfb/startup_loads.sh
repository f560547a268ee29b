#!/usr/bin/env bash
# What the real program loads to show its window, and what it leaves until it is used: the
# program file does not link Qt Multimedia (its sound output module does); the start-up loads no
# icon engine plugin and looks up no icon theme; the sound output module and Qt Multimedia are
# mapped only once the metronome is on; only the main window shows.
set -uo pipefail
program=$1
module=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in readelf strace xdotool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
[ -n "${DISPLAY:-}" ] || skip "no display: run through tests/own_display.sh"
work=$(mktemp -d)
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"

needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
! needed "$program" | grep -q Multimedia; check "the program file does not link Qt Multimedia" $?
needed "$module" | grep -q Multimedia; check "its sound output module does" $?

mkdir -p "$work/app" "$work/home" "$work/run"
chmod 700 "$work/run"
cp "$program" "$work/app/lapsmith"
cp "$module" "$work/app/"
cp -r "$(dirname "$program")/Langs" "$work/app/"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE

# run_program METRONOME SCRIPT: starts the program, with the metronome's stored option on (1) or
# off (0), under strace and with Qt's plugin messages; sets $pid once its window shows.
run_program() {
    printf '\xEF\xBB\xBF[Main]\r\nMetronomeOn=%s\r\n' "$1" >"$work/app/Data.ini"
    QT_DEBUG_PLUGINS=1 LAPSMITH_SCRIPT="$2" strace -f -e trace=openat -o "$work/files.txt" \
        "$work/app/lapsmith" >"$work/app.log" 2>&1 &
    tracer=$!
    pids+=("$tracer")
    app_pid() { pgrep -P "$tracer" -x lapsmith >/dev/null; }
    wait_for app_pid; check "the program runs" $?
    pid=$(pgrep -P "$tracer" -x lapsmith)
    shown() { xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; }
    wait_for shown; check "its window shows" $?
}

# The metronome off: the window shows, and the program ends, without the module.
run_program 0 'wait/3000;actStart;wait/1500;actExit'
sleep 1 # what the start-up leaves to the event loop
cp "/proc/$pid/maps" "$work/maps-shown.txt"
windows=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)
[ "$windows" = 1 ]; check "one window shows: $windows (the floating window is not shown)" $?
wait "$tracer"
check "the program ends as usual (exit code $?)" $?
! grep -q -e lapsmith_tick -e Multimedia "$work/maps-shown.txt"
check "the window shows without the sound output module and Qt Multimedia" $?
! grep -q -e '/iconengines/.*loaded library' "$work/app.log" && ! grep -q /iconengines/ "$work/maps-shown.txt"
check "no icon engine plugin is loaded" $?
! grep -v ENOENT "$work/files.txt" | grep -q -e '/icons/hicolor/' -e 'icon-theme.cache'
check "no icon theme is looked up" $?
! grep -v ENOENT "$work/files.txt" | grep -q -e lapsmith_tick -e Multimedia
check "the sound output module is not even opened" $?

# langs_read: the language files the start-up opened, by name.
langs_read() { grep -v ENOENT "$work/files.txt" | sed -n 's|.*"[^"]*/Langs/\([^"/]*\)".*|\1|p' | sort -u | paste -sd' '; }
read_files=$(langs_read)
[ "$read_files" = "en.txt" ]; check "in English, of the language files only en.txt is read: $read_files" $?

# The metronome on: its sound output module and Qt Multimedia are loaded.
run_program 1 'wait/3000;actExit'
mapped() { grep -q lapsmith_tick "/proc/$pid/maps" 2>/dev/null; }
wait_for mapped; check "with the metronome on, its sound output module is loaded" $?
grep -q Multimedia "/proc/$pid/maps"; check "with Qt Multimedia" $?
wait "$tracer"
check "the program ends as usual (exit code $?)" $?

# In German: the German file, over the English one, and no other.
export LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8
run_program 0 'wait/2000;actExit'
wait "$tracer"
check "the program ends as usual (exit code $?)" $?
read_files=$(langs_read)
[ "$read_files" = "de.txt en.txt" ]; check "in German, of the language files only de.txt and en.txt are read: $read_files" $?
# --status with no copy running answers in German from the German file, reading no other.
strace -f -e trace=openat -o "$work/files.txt" "$work/app/lapsmith" --status >"$work/status.out" 2>"$work/status.err"
status=$?
[ "$status" = 1 ] && grep -q 'Lapsmith läuft nicht' "$work/status.err"
check "--status says in German that no copy runs (exit code $status): $(cat "$work/status.err")" $?
read_files=$(langs_read)
[ "$read_files" = "de.txt en.txt" ]; check "--status reads only de.txt and en.txt: $read_files" $?
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
