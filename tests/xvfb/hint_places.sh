#!/usr/bin/env bash
# hint_places.sh PROGRAM
#
# The real program's hints, where the X server shows them: on an X server and openbox of this
# test's own (1280 x 800), the floating window at its first place touches the bottom of the work
# area, so the hints of its buttons have no room below the pointer and must show above it; in
# full screen its close button sits in the top-right corner, so that hint must be moved left to
# show whole. Each hint's window (the program's own tooltip) must lie inside the work area.
# Runs on the display tests/own_display.sh makes for it (1280 x 800); skipped (77) without that,
# xdotool or x11-utils.
set -uo pipefail

program=$1
skip() { echo "SKIP: $*"; exit 77; }
for tool in xdotool xwininfo xprop; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

work=$(mktemp -d)
app=""
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"

# The display of this test's own, 1280 x 800, with openbox (tests/own_display.sh).
[ -n "${DISPLAY:-}" ] || skip "no display: run through tests/own_display.sh"
read -r area_l area_t area_w area_h <<<"$(wm_work_area)"

mkdir -p "$work/app" "$work/bus"
chmod 700 "$work/bus"
cp "$program" "$work/app/lapsmith"
cp -r "$(dirname "$program")/Langs" "$work/app/Langs"
printf '\357\273\277[Main]\r\nShowFloatingWindow=1\r\n' >"$work/app/Data.ini"
(cd "$work/app" && exec env LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=xcb ./lapsmith) >"$work/out.log" 2>&1 &
app=$!

floating_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$(wm_extents "$w")" = "0 0 0 0" ] && { echo "$w"; return; }
    done
}
# tooltip: "x y width height" of the program's visible tooltip window (one the window manager
# does not manage: no frame extents), empty while none shows.
tooltip() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ -z "$(wm_extents "$w")" ] || continue
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q TOOLTIP || continue
        xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
            /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
        return
    done
}
has_tooltip() { [ -n "$(tooltip)" ]; }
inside_work_area() { # x y w h
    [ "$1" -ge "$area_l" ] && [ "$2" -ge "$area_t" ] &&
        [ $(($1 + $3)) -le $((area_l + area_w)) ] && [ $(($2 + $4)) -le $((area_t + area_h)) ]
}
# hint_at NAME X Y WHERE: rests the pointer there and checks the hint (WHERE: above or below).
hint_at() {
    local name=$1 px=$2 py=$3 where=$4 x y w h r
    xdotool mousemove $((px + 40)) $((py - 60)) # off the button first: a fresh hint
    wait_until 5 eval '! has_tooltip'
    xdotool mousemove "$px" "$py"
    wait_until 5 has_tooltip; r=$?
    check "$name: a hint shows with the pointer at $px,$py" $r
    [ "$r" = 0 ] || return
    read -r x y w h <<<"$(tooltip)"
    inside_work_area "$x" "$y" "$w" "$h"; r=$?
    check "$name: the hint at $x,$y ${w}x$h lies inside the work area ${area_w}x$area_h" $r
    if [ "$where" = above ]; then
        check "$name: it shows above the pointer (bottom $((y + h)), pointer $py)" "$([ $((y + h)) -le "$py" ]; echo $?)"
    else
        check "$name: it shows below the pointer (top $y, pointer $py)" "$([ "$y" -gt "$py" ]; echo $?)"
    fi
}

wait_until 20 eval '[ -n "$(floating_window)" ]' || { echo "FAILED: the floating window did not show"; cat "$work/out.log"; exit 1; }
win=$(floating_window)
wait_until 10 eval '[ "$(wm_frame "$win")" = "$area_l $((area_t + area_h - 169)) 640 169" ]'
read -r fx fy fw fh <<<"$(wm_frame "$win")"
check "the floating window stands at the bottom of the work area ($fx,$fy ${fw}x$fh)" \
    "$([ $((fy + fh)) = $((area_t + area_h)) ]; echo $?)"

# Its three buttons, 23 x 22, at 2, 26 and 50 from the left and 23 from the bottom.
hint_at "floating Start" $((fx + 2 + 11)) $((fy + fh - 23 + 11)) above
hint_at "floating Lap/Reset" $((fx + 26 + 11)) $((fy + fh - 23 + 11)) above
hint_at "floating Full Screen" $((fx + 50 + 11)) $((fy + fh - 23 + 11)) above

# Full screen, then the close button, 23 x 22 at 24 from the right and 1 from the top.
xdotool mousemove $((fx + 50 + 11)) $((fy + fh - 23 + 11)) click 1
wait_until 10 eval '[ "$(wm_frame "$(floating_window)")" = "0 0 1280 800" ]'; r=$?
check "the floating window's Full Screen button fills the screen ($(wm_frame "$(floating_window)"))" $r
hint_at "full-screen Close" $((1280 - 24 + 11)) $((1 + 11)) below

echo "$passes checks passed, $failures failed"
[ "$failures" = 0 ]
