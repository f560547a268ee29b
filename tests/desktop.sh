# Shared by the tests that drive the real program under X: sourced, not run.
# shellcheck shell=bash

failures=0
passes=0
# check DESCRIPTION STATUS: counts and prints one result.
check() {
    if [ "$2" = 0 ]; then passes=$((passes + 1)); echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}

# wait_until SECONDS COMMAND...: polls until the command succeeds; false when it never did.
wait_until() {
    local tries=$(($1 * 10))
    shift
    while [ "$tries" -gt 0 ]; do
        "$@" && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# wm_extents WIN: the frame extents the window manager set ("left right top bottom"), empty before.
wm_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = //p' | tr -d ','
}

# wm_frame WIN: the outer frame as the window manager shows it: "left top width height".
wm_frame() {
    local extents x y w h l r t b
    extents=$(wm_extents "$1")
    [ -n "$extents" ] || return 1
    read -r l r t b <<<"$extents"
    read -r x y w h < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
        /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}')
    [ -n "$h" ] || return 1
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# wm_state WIN: the window states the window manager reports (FULLSCREEN ABOVE MAXIMIZED_VERT ...).
wm_state() {
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -o '_NET_WM_STATE_[A-Z_]*' | sed 's/_NET_WM_STATE_//' | tr '\n' ' '
}

# stop_program PID: ends a program still running after its test (SIGTERM, then SIGKILL).
stop_program() {
    kill -0 "$1" 2>/dev/null || return 0
    kill -TERM "$1" 2>/dev/null
    wait_until 5 eval '! kill -0 '"$1"' 2>/dev/null' || kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null || true
}

# wm_active: the active window as a decimal number.
wm_active() {
    local id
    id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | sed -n 's/.*# //p')
    [ -n "$id" ] && echo $((id))
}

# wm_work_area: "left top width height" of the first desktop's work area. The window manager
# sets it a moment after it has said it runs: waited for, up to 10 s.
wm_work_area() {
    local area=""
    for _ in $(seq 100); do
        area=$(xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/^_NET_WORKAREA(CARDINAL) = //p' | tr -d ',' |
            awk 'NF >= 4 {print $1, $2, $3, $4}')
        [ -n "$area" ] && break
        sleep 0.1
    done
    echo "$area"
}

# framed WIN: the window manager has framed the window (its frame extents are set).
framed() { [ -n "$(wm_extents "$1")" ]; }

# main_window PID: the visible main window of that process (both conditions: --all).
main_window() {
    xdotool search --all --pid "$1" --onlyvisible --name '^(Lapsmith|[0-9].* - Lapsmith)$' 2>/dev/null | head -1 || true
}

# wait_for_window PID: sets win to the main window of that process once the window manager has
# framed it; empty when none appeared in 10 s.
wait_for_window() {
    win=""
    local _
    for _ in $(seq 100); do
        win=$(main_window "$1")
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] && wait_until 10 framed "$win"
}

# key KEY: presses a key in the main window as a person does. Press and release are separate
# steps, so an xdotool that fails half-way never leaves the key held down (auto-repeating).
key() {
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
    xdotool keydown --clearmodifiers "$1" 2>/dev/null || true
    xdotool keyup "$1" 2>/dev/null || true
    sleep 0.15
}
