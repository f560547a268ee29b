#!/usr/bin/env bash
# Runs a command on an X server of its own with a window manager: starts Xvfb (which picks a free
# display number itself and writes it to a file once it takes connections) and openbox on it,
# waits until openbox manages the screen, runs the command with DISPLAY and QT_QPA_PLATFORM=xcb,
# and ends exactly the two processes it started. Every test that needs a real X server runs
# through this (tests/CMakeLists.txt, lapsmith_add_xvfb_test), so such tests run side by side,
# each on its own screen.
#   own_display.sh COMMAND [ARGUMENTS...]
# Exits with the command's exit code; with 1 when the X server or the window manager does not
# come up. LAPSMITH_SCREEN sets the screen (default 1280x1024x24).
set -uo pipefail

[ $# -ge 1 ] || { echo "usage: own_display.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/test installs it)"; exit 1; }
done

display_file=$(mktemp)
wm_log=$(mktemp)
xvfb_pid=""
openbox_pid=""
command_pid=""
cleanup() {
    # Only the processes started here are ever signalled.
    if [ -n "$command_pid" ]; then kill "$command_pid" 2>/dev/null; fi
    if [ -n "$openbox_pid" ]; then kill "$openbox_pid" 2>/dev/null; wait "$openbox_pid" 2>/dev/null; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
    rm -f "$display_file" "$wm_log"
}
trap cleanup EXIT
# A test run that is stopped (ctest's timeout, Ctrl+C) still takes its X server down.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

running() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

# -noreset: the server must not start over when its last client leaves, as the probes below do
# before openbox has connected.
Xvfb -displayfd 3 -screen 0 "${LAPSMITH_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
    [ -s "$display_file" ] && break
    running "$xvfb_pid" || break
    sleep 0.1
done
display_num=$(tr -dc '0-9' <"$display_file")
if [ -z "$display_num" ] || ! running "$xvfb_pid"; then
    echo "FAILED: Xvfb did not come up within 30 s; the test did not run"
    exit 1
fi
export DISPLAY=":$display_num" QT_QPA_PLATFORM=xcb

window_manager_ready() {
    [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true)" == *"window id #"* ]]
}
# An openbox that ends before it manages the screen (seen once in a few hundred starts on a very
# busy machine) is started again, twice at most; what it said is shown when none came up.
ready=0
for attempt in 1 2 3; do
    openbox >>"$wm_log" 2>&1 &
    openbox_pid=$!
    for _ in $(seq 300); do
        window_manager_ready && { ready=1; break; }
        running "$openbox_pid" || break
        sleep 0.1
    done
    [ "$ready" = 1 ] && break
    if running "$openbox_pid"; then break; fi
    wait "$openbox_pid" 2>/dev/null
    echo "note: openbox ended at start (attempt $attempt, exit code $?) on $DISPLAY"
    openbox_pid=""
done
if [ "$ready" != 1 ]; then
    echo "FAILED: openbox did not come up on $DISPLAY within 30 s; the test did not run"
    sed 's/^/openbox: /' "$wm_log"
    exit 1
fi

# A test that must pause the window manager (a late frame) finds it here; it is still this
# script's to end.
export LAPSMITH_WM_PID=$openbox_pid
# In the background, so that a signal to this script reaches the trap at once.
"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"
