#!/usr/bin/env bash
# The desktop's keys on the real program in a real window: it opens with the keyboard on the
# Start/Stop button, so Space starts the stopwatch and Space stops it, and nothing of ours reaches
# the clipboard (the focus once began on the tool bar's Copy button, and Space copied
# "00:00:00.00"); Ctrl+? (Ctrl+Shift+/) opens the shortcut list as a dialog of the main window,
# Escape closes it; Ctrl+Q ends the program, which saves its state.
# Usage: keyboard_session.sh PROGRAM. Needs DISPLAY with a window manager, xdotool, xprop and
# xclip (skipped, 77, without xclip).
set -uo pipefail
program=$1
work=$(mktemp -d)
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
if ! command -v xclip >/dev/null; then
    echo "SKIP: xclip is not installed"
    exit 77
fi
mkdir -p "$work/app" "$work/bus" "$work/config"
chmod 700 "$work/bus"
cp "$program" "$work/app/lapsmith"
cp -r "$(dirname "$program")/Langs" "$work/app/" 2>/dev/null || true
export LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config"

# The clipboard holds a text of the test's own; xclip serves it until another program takes it.
marker="lapsmith-test-$$"
printf %s "$marker" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
pids+=("$!")
clipboard() { timeout 5 xclip -selection clipboard -o 2>/dev/null; }
wait_until 5 eval '[ "$(clipboard)" = "$marker" ]'

QT_QPA_PLATFORM=xcb "$work/app/lapsmith" >"$work/out.log" 2>&1 &
app=$!
pids+=("$app")
if ! wait_for_window "$app"; then
    echo "FAILED: the window did not appear"
    cat "$work/out.log"
    exit 1
fi
title() { xdotool getwindowname "$win" 2>/dev/null; }
value() { tr -d '\r' <"$work/app/Data.ini" 2>/dev/null | sed -n "s/^$1=//p"; }

key space
wait_until 4 eval 'title | grep -Eq "^00:00:0[1-9] - Lapsmith$"'
r=$?
check "Space starts the stopwatch ($(title))" $r
[ "$(clipboard)" = "$marker" ]
r=$?
check "the clipboard still holds the test's text ($(clipboard | head -c 40))" $r
key space
wait_until 4 eval '[ "$(value IsStopped)" = 1 ] && [ "$(value IsClear)" = 0 ]'
check "Space again stops it, and the stop is saved" $?
stopped=$(title)
sleep 1.2
[ "$(title)" = "$stopped" ] && [ "$stopped" != Lapsmith ]; check "the stopped time stands ($stopped)" $?

# The shortcut list: one dialog, transient for the main window.
dialogs() { xdotool search --all --pid "$app" --onlyvisible --name "$1" 2>/dev/null; }
transient_for() { xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p'; }
main_hex=$(printf '0x%x' "$win")
for keys in ctrl+question ctrl+shift+slash; do
    key "$keys"
    wait_until 5 eval '[ -n "$(dialogs "^Keyboard Shortcuts$")" ]'
    check "$keys opens the shortcut list" $?
    dialog=$(dialogs '^Keyboard Shortcuts$' | head -1)
    owner=$( [ -n "$dialog" ] && transient_for "$dialog")
    [ -n "$dialog" ] && [ "$owner" = "$main_hex" ]
    check "the list is a dialog of the main window (transient for ${owner:-nothing}, main $main_hex)" $?
    xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
    xdotool key Escape
    wait_until 5 eval '[ -z "$(dialogs "^Keyboard Shortcuts$")" ]'
    check "Escape closes it" $?
done

key ctrl+q
if wait_until 10 ended "$app"; then
    check "Ctrl+Q ends the program" 0
    wait "$app"
    code=$?
    check "it ends as usual (exit code $code)" $code
else
    check "Ctrl+Q ends the program" 1
    stop_program "$app"
fi
[ "$(value IsStopped)" = 1 ]; check "the stopped state is on disk" $?
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
