# Shared by the tests that drive the real program under X: sourced, not run.
# shellcheck shell=bash

failures=0
passes=0
# check DESCRIPTION STATUS: counts and prints one result.
check() {
    if [ "$2" = 0 ]; then passes=$((passes + 1)); echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}

# wait_for_window PID: sets win to the program's main window, empty when none appeared in 10 s.
wait_for_window() {
    win=""
    local _
    for _ in $(seq 100); do
        win=$(xdotool search --pid "$1" --onlyvisible --name '^(Lapsmith|[0-9].* - Lapsmith)$' 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] && sleep 0.7
    [ -n "$win" ]
}

# key KEY: presses a key in the main window as a person does.
key() {
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    xdotool key --window "$win" --clearmodifiers "$1"
    sleep 0.15
}
