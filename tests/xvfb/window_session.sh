#!/usr/bin/env bash
# The real program under the window manager, driven with keys and clicks as a person does: the
# first start is centred, full screen is left by F11, Escape, a click on the time and by another
# program becoming active, each time back at the former place and size; the size stored at the
# end is the normal one, never the screen's; a window stored maximised comes back to its stored
# size when un-maximised.
set -uo pipefail
program=$1
work=$(mktemp -d)
cp "$program" "$work/lapsmith"
app=""
other=""
r=0
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
cleanup() {
    [ -n "$app" ] && stop_program "$app"
    [ -n "$other" ] && kill "$other" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

for tool in xdotool xprop xwininfo xmessage; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is needed (xdotool, x11-utils)"; exit 1; }
done
[[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id #"* ]] ||
    { echo "FAILED: no window manager runs on $DISPLAY"; exit 1; }

start_program() {
    QT_QPA_PLATFORM=xcb "$work/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    wait_for_window "$app" || { echo "the window did not appear"; cat "$work/out.log"; exit 1; }
}
# The predicates look the window up again each time: it is the program's, whatever its id.
refresh() { local w; w=$(main_window "$app"); [ -n "$w" ] && win=$w; }
frame() { refresh; wm_frame "$win"; }
states() { refresh; echo " $(wm_state "$win") "; }
frame_is() { [ "$(frame)" = "$1" ]; }
in_full_screen() { [[ "$(states)" == *" FULLSCREEN "* ]]; }
normal_at() { ! in_full_screen && [[ "$(states)" != *" ABOVE "* && "$(states)" != *" MAXIMIZED_"* ]] && frame_is "$1"; }
maximised() { [[ "$(states)" == *" MAXIMIZED_VERT "* && "$(states)" == *" MAXIMIZED_HORZ "* ]]; }
stored_frame() {
    local name values=()
    for name in Left Top Width Height; do
        values+=("$(sed -n "s/^TMainForm$name=\\([-0-9]*\\).*/\\1/p" "$work/Data.ini")")
    done
    echo "${values[*]}"
}
read -r area_l area_t area_w area_h <<<"$(wm_work_area)"
centred() {
    local l t w h
    read -r l t w h <<<"$(frame)"
    [ -n "$h" ] && [ "$l" = $(((area_w - w) / 2 + area_l)) ] && [ "$t" = $(((area_h - h) / 2 + area_t)) ]
}
# double_click_title: un-maximises (or maximises) the window as a person does.
double_click_title() {
    local l t w h
    read -r l t w h <<<"$(frame)"
    xdotool mousemove $((l + w / 2)) $((t + 8)) click --repeat 2 --delay 80 1
}

start_program
wait_until 10 centred; r=$?
check "the first start is centred by its outer frame ($(frame) in $area_w x $area_h)" $r
before=$(frame)

key F11
wait_until 10 in_full_screen; r=$?
check "F11 makes the window full screen" $r
key F11
wait_until 10 normal_at "$before"; r=$?
check "F11 again puts it back ($(frame), was $before)" $r

key F11
wait_until 10 in_full_screen
key Escape
wait_until 10 normal_at "$before"; r=$?
check "Escape puts it back ($(frame))" $r

key F11
wait_until 10 in_full_screen
read -r fl ft fw fh <<<"$(frame)"
xdotool mousemove $((fl + fw / 2)) $((ft + fh / 3)) click 1
wait_until 10 normal_at "$before"; r=$?
check "a click on the time puts it back ($(frame))" $r

# Another program becomes active while the window is full screen.
xmessage -title lapsmith-other -geometry +40+40 "another program" >/dev/null 2>&1 &
other=$!
other_win=""
find_other() { other_win=$(xdotool search --name '^lapsmith-other$' 2>/dev/null | tail -1); [ -n "$other_win" ] && framed "$other_win"; }
wait_until 10 find_other; r=$?
check "the other program's window appears" $r
key F11
wait_until 10 in_full_screen; r=$?
check "full screen again" $r
xdotool windowactivate --sync "$other_win" >/dev/null 2>&1
wait_until 10 normal_at "$before"; r=$?
check "activating another program leaves full screen ($(states)$(frame))" $r
[ "$(wm_active)" = "$other_win" ]; r=$?
check "the other program stays active" $r

# Closed in full screen: the normal placement is stored, not the screen's size.
key F11
wait_until 10 in_full_screen
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
xdotool keydown alt+F4 2>/dev/null || true
xdotool keyup alt+F4 2>/dev/null || true
wait_until 10 eval '! kill -0 "$app" 2>/dev/null'; r=$?
check "closing the window ends the program" $r
stop_program "$app"
app=""
[ "$(stored_frame)" = "$before" ]; r=$?
check "the stored placement is the normal one ($(stored_frame), was $before)" $r

start_program
wait_until 10 frame_is "$before"; r=$?
check "started again at the same place and size ($(frame))" $r
stop_program "$app"
app=""
[ "$(stored_frame)" = "$before" ]; r=$?
check "and stored unchanged ($(stored_frame))" $r

# Stored maximised: un-maximised, the window has the stored outer size, and keeps it stored.
normal="120 90 700 600"
printf '[Main]\r\nTMainFormTop=90\r\nTMainFormLeft=120\r\nTMainFormHeight=600\r\nTMainFormWidth=700\r\nTMainFormState=1\r\n' >"$work/Data.ini"
start_program
wait_until 10 maximised; r=$?
check "stored maximised, it opens maximised ($(states))" $r
# A second of timing first, as a person would use the program before un-maximising it.
key F2
timing() { [[ "$(xdotool getwindowname "$win" 2>/dev/null)" =~ ^00:00:0[1-9]\ -\ Lapsmith$ ]]; }
wait_until 10 timing; r=$?
check "the stopwatch runs" $r
key F3
double_click_title
wait_until 10 normal_at "$normal"; r=$?
check "un-maximised it has the stored size ($(frame), stored $normal)" $r
stop_program "$app"
app=""
[ "$(stored_frame)" = "$normal" ]; r=$?
check "and that size is stored ($(stored_frame))" $r

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
