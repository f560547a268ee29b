#!/usr/bin/env bash
# The program's windows carry the identity of its desktop entry, so that docks and task bars find
# the entry and its icon: under X11 the class of WM_CLASS is the entry's StartupWMClass, under
# Wayland the app id is the entry's name without ".desktop".
# Usage: window_identity.sh x11|wayland PROGRAM DESKTOP_ENTRY
# x11 needs DISPLAY with a window manager (the test runner's Xvfb and openbox) and xdotool, xprop;
# wayland starts a headless weston of its own (skipped, 77, without weston or qt6-wayland).
set -uo pipefail
mode=$1
program=$2
entry=$3
work=$(mktemp -d)
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
mkdir -p "$work/app" "$work/bus" "$work/config"
chmod 700 "$work/bus"
cp "$program" "$work/app/lapsmith"
cp -r "$(dirname "$program")/Langs" "$work/app/" 2>/dev/null || true
export LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config"

entry_id=$(basename "$entry" .desktop)
# The installed entry is named after the application id; the file in the sources is not.
[ "$entry_id" = lapsmith ] && entry_id=org.orvanta.Lapsmith
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ]; check "the desktop entry names the window class (StartupWMClass=$wm_class)" $?

if [ "$mode" = x11 ]; then
    QT_QPA_PLATFORM=xcb "$work/app/lapsmith" >"$work/out.log" 2>&1 &
    app=$!
    pids+=("$app")
    if ! wait_for_window "$app"; then
        echo "FAILED: the window did not appear"
        cat "$work/out.log"
        exit 1
    fi
    # WM_CLASS(STRING) = "instance", "class"
    read -r instance class < <(xprop -id "$win" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\1 \2/p')
    [ "$class" = "$wm_class" ]; check "the window's X11 class is the entry's StartupWMClass ($instance, $class)" $?
    [ "$instance" = lapsmith ]; check "the X11 instance name is the program's name ($instance)" $?
    # The floating window belongs to the same entry.
    xdotool windowactivate --sync "$win" >/dev/null 2>&1
    floating_classes=$(for w in $(xdotool search --all --pid "$app" 2>/dev/null); do
        xprop -id "$w" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p'; done | sort -u)
    [ "$floating_classes" = "$wm_class" ]; check "every window of the program has that class (${floating_classes//$'\n'/ })" $?
    stop_program "$app"
else
    # shellcheck source=../wayland/weston.sh
    source "$(dirname "${BASH_SOURCE[0]}")/../wayland/weston.sh"
    start_weston
    # The client's protocol log shows what it asks the compositor for, the app id among it. The
    # program shows its window, waits and ends; nothing runs, so the log stays short.
    WAYLAND_DEBUG=client LAPSMITH_SCRIPT='wait/1500;actExit' timeout 120 "$work/app/lapsmith" \
        >"$work/out.log" 2>"$work/protocol.log"
    status=$?
    check "the program shows its window under weston and ends (status $status)" "$status"
    ids=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\([^"]*\)").*/\1/p' "$work/protocol.log" | sort -u)
    [ -n "$ids" ]; check "the window sets an app id" $?
    [ "$ids" = "$entry_id" ]; check "the Wayland app id is the entry's name (${ids//$'\n'/ }, entry $entry_id)" $?
fi
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
