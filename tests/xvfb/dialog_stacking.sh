#!/usr/bin/env bash
# The real program with Stay on top on, and in full screen, driven with keys as a person does:
# Ctrl+O opens the load dialog, a file that holds no results is typed into it and its box shows;
# Ctrl+S opens the save dialog; Ctrl+P with a documents folder that cannot be made shows the
# print error. Each dialog and box must be transient for the main window (WM_TRANSIENT_FOR) and
# stand above it in the window manager's stacking order (_NET_CLIENT_LIST_STACKING).
# usage: dialog_stacking.sh PROGRAM
set -uo pipefail
program=$1
work=$(mktemp -d)
cp "$program" "$work/lapsmith"
[ -d "$(dirname "$program")/Langs" ] && cp -r "$(dirname "$program")/Langs" "$work/"
mkdir -p "$work/home" "$work/bus"
chmod 700 "$work/bus"
: >"$work/home/Documents" # a file where the documents folder would be: the report cannot be written
printf 'Shopping list\r\nbread\r\n' >"$work/notes.txt"
app=""
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
cleanup() {
    [ -n "$app" ] && stop_program "$app"
    rm -rf "$work"
}
trap cleanup EXIT

for tool in xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is needed (xdotool, x11-utils)"; exit 1; }
done
[[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id #"* ]] ||
    { echo "FAILED: no window manager runs on $DISPLAY"; exit 1; }

# dialog_of PID: the program's visible dialog window (a file dialog or a box), as a decimal id.
dialog_of() {
    local w
    for w in $(xdotool search --all --pid "$1" --onlyvisible --name '.' 2>/dev/null); do
        xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG && { echo "$w"; return 0; }
    done
    return 1
}
# transient_for WIN: the window WIN is transient for, as a decimal id.
transient_for() {
    local id
    id=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$id" ] && echo $((id))
}
# above WIN OTHER: WIN stands above OTHER in the window manager's stacking order.
above() {
    local ids i=0 a=-1 b=-1 id
    ids=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr ',' ' ')
    for id in $ids; do
        [ $((id)) = "$1" ] && a=$i
        [ $((id)) = "$2" ] && b=$i
        i=$((i + 1))
    done
    [ "$a" -ge 0 ] && [ "$b" -ge 0 ] && [ "$a" -gt "$b" ]
}
dialog=""
found_dialog() { dialog=$(dialog_of "$app"); [ -n "$dialog" ]; }
no_dialog() { ! dialog_of "$app" >/dev/null; }
# inspect WHAT: the dialog that shows now belongs to the main window and stands above it.
inspect() {
    wait_until 15 found_dialog
    check "$1: a dialog shows" $?
    [ -n "$dialog" ] || return
    wait_until 5 above "$dialog" "$win"
    check "$1: above the main window in the stacking order" $?
    check "$1: transient for the main window ($(transient_for "$dialog") for $win)" \
        "$([ "$(transient_for "$dialog")" = "$win" ]; echo $?)"
}

# Losing activation to a dialog may end full screen (one screen): F11 brings it back.
full_screen_again() {
    [[ " $(wm_state "$win") " == *" FULLSCREEN "* ]] || xdotool key F11
    wait_until 10 eval '[[ " $(wm_state "$win") " == *" FULLSCREEN "* ]]'
}

for mode in "stay on top" "full screen"; do
    echo "== $mode"
    printf '\357\273\277[Main]\r\nStayOnTop=%s\r\n' "$([ "$mode" = "stay on top" ] && echo 1 || echo 0)" >"$work/Data.ini"
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=xcb \
        "$work/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    wait_for_window "$app" || { echo "FAILED: the window did not appear"; cat "$work/out.log"; exit 1; }
    xdotool windowactivate --sync "$win" 2>/dev/null
    if [ "$mode" = "stay on top" ]; then
        wait_until 10 eval '[[ " $(wm_state "$win") " == *" ABOVE "* ]]'
        check "the main window stays on top ($(wm_state "$win"))" $?
    else
        xdotool key F11
        wait_until 10 eval '[[ " $(wm_state "$win") " == *" FULLSCREEN "* ]]'
        check "the main window fills the screen ($(wm_state "$win"))" $?
    fi

    xdotool key ctrl+o
    inspect "load dialog"
    # The name field has the keyboard: the file is typed in and opened.
    xdotool type --delay 5 "$work/notes.txt"
    xdotool key Return
    wait_until 10 eval 'found_dialog && ! xprop -id "$dialog" WM_NAME | grep -q "Load"'
    inspect "not a results file"
    xdotool key Return
    wait_until 10 no_dialog

    xdotool windowactivate --sync "$win" 2>/dev/null
    [ "$mode" = "full screen" ] && full_screen_again
    xdotool key ctrl+s
    inspect "save dialog"
    xdotool key Escape
    wait_until 10 no_dialog

    xdotool windowactivate --sync "$win" 2>/dev/null
    [ "$mode" = "full screen" ] && full_screen_again
    xdotool key ctrl+p
    inspect "print error"
    xdotool key Return
    wait_until 10 no_dialog
    stop_program "$app"
    app=""
done

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
