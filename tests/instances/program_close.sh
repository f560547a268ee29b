#!/usr/bin/env bash
# The real program on the offscreen platform: "CLOSE" ends a running instance, which saves its
# state on the way out, and leaves a copy of the program in another folder running; "UNINSTALL"
# removes only the user's run-at-log-in entry. Every folder is the test's own.
set -uo pipefail
program=$1
work=$(mktemp -d)
mkdir -p "$work/app" "$work/other" "$work/config/autostart" "$work/system/autostart"
cp "$program" "$work/app/lapsmith"
cp "$program" "$work/other/lapsmith"
export LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system"
# shellcheck source=program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/program_helpers.sh"

timeout 300 "$work/app/lapsmith" -start >"$work/app.log" 2>&1 &
app=$!
pids+=("$app")
wait_for has_sockets 1; check "the program listens for other instances" $?
wait_for grep -q 'IsStopped=0' "$work/app/Data.ini"; check "the started stopwatch is saved" $?
timeout 300 "$work/other/lapsmith" >"$work/other.log" 2>&1 &
other=$!
pids+=("$other")
wait_for has_sockets 2; check "the copy elsewhere listens too" $?
wait_for grep -q 'IsStopped=' "$work/other/Data.ini"

# With its state file gone, the running instance can only have it back by saving on its way out.
rm -f "$work/app/Data.ini"
timeout 60 "$work/app/lapsmith" -close -start >"$work/close.log" 2>&1
check "CLOSE ends at once without error" $?
wait_for ended "$app"; check "CLOSE ends the running instance" $?
wait "$app"
check "the instance ends as usual (exit code 0)" $?
grep -q 'IsStopped=0' "$work/app/Data.ini"; check "it saved its running state on the way out" $?
kill -0 "$other" 2>/dev/null; check "the copy in another folder still runs" $?
has_sockets 1; check "the ended instance took its socket with it" $?

# UNINSTALL and CLOSE together, from the copy: its entry goes, the machine-wide one stays, and the
# running copy ends.
entry() { printf '[Desktop Entry]\nType=Application\nName=Lapsmith\nExec="%s" -autorun\n' "$1"; }
entry "$work/other/lapsmith" >"$work/config/autostart/Lapsmith.desktop"
entry "$work/other/lapsmith" >"$work/system/autostart/Lapsmith.desktop"
echo keep >"$work/config/autostart/other.desktop"
timeout 60 "$work/other/lapsmith" -uninstall -close >"$work/uninstall.log" 2>&1
check "UNINSTALL with CLOSE ends without error" $?
[ ! -e "$work/config/autostart/Lapsmith.desktop" ]; check "UNINSTALL removes the user's entry" $?
[ -e "$work/system/autostart/Lapsmith.desktop" ] && [ -e "$work/config/autostart/other.desktop" ]
check "the machine-wide entry and other entries stay" $?
wait_for ended "$other"; check "the copy ends too" $?
has_sockets 0; check "no socket is left" $?

if [ "$failures" != 0 ]; then
    for log in "$work"/*.log; do echo "== $log"; cat "$log"; done
fi
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
