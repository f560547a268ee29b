#!/usr/bin/env bash
# The real program under X on a private session bus of its own (dbus-run-session): the copy that
# owns the stored state takes org.orvanta.Lapsmith; calls change the state; PropertiesChanged and
# LapAdded arrive with the right values, and no PropertiesChanged while it only runs (3 s); calls
# of the wrong types are refused and lose nothing; a second copy stays off the bus quietly; no
# session bus at all changes nothing.
#   dbus_interface.sh PROGRAM
set -uo pipefail
program=$1
command -v dbus-run-session >/dev/null && command -v dbus-monitor >/dev/null && command -v gdbus >/dev/null ||
    { echo "skipped: dbus-run-session, dbus-monitor or gdbus is missing (scripts/test installs them)"; exit 77; }
if [ -z "${LAPSMITH_PRIVATE_BUS:-}" ]; then
    LAPSMITH_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
work=$(mktemp -d)
mkdir -p "$work/app"
cp "$program" "$work/app/lapsmith"
export LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
app="" monitor="" second=""
cleanup() {
    local p
    for p in $app $monitor $second; do kill -9 "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
path=/org/orvanta/Lapsmith
iface=org.orvanta.Lapsmith.Stopwatch
# The answer, or the error text (the exit code is not passed on: a refusal is what some checks want).
call() { gdbus call --session -d org.orvanta.Lapsmith -o $path -m "$@" 2>&1 || true; }
name_owner_pid() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetConnectionUnixProcessID org.orvanta.Lapsmith 2>/dev/null | sed -E 's/^\(uint32 ([0-9]+),\)$/\1/'
}
prop() { call org.freedesktop.DBus.Properties.Get $iface "$1" | sed -E 's/^\(<(int64 )?([^>]*)>,\)$/\2/'; }
count() { grep -c "member=$1" "$work/monitor.log"; }
# The last signal of that member, its arguments one a line.
last_signal() { awk -v m="member=$1" '/^signal/ {keep = index($0, m) > 0; if (keep) body = ""; next} keep {body = body $0 "\n"} END {printf "%s", body}' "$work/monitor.log"; }
# A property's value in the last PropertiesChanged.
changed() { last_signal PropertiesChanged | grep -A1 "string \"$1\"" | tail -1 | awk '{print $NF}'; }

dbus-monitor --session "type='signal',path='$path'" >"$work/monitor.log" 2>&1 &
monitor=$!
"$work/app/lapsmith" >"$work/app.log" 2>&1 &
app=$!
win=""
wait_until 20 eval 'win=$(main_window '"$app"'); [ -n "$win" ]'; check "the program opens its window" $?
wait_until 10 eval '[ "$(name_owner_pid)" = "$app" ]'
check "the copy that owns the state takes org.orvanta.Lapsmith" $?
[ "$(prop Running)" = false ] && [ "$(prop LapCount)" = 0 ] && [ "$(prop Elapsed)" = 0 ]; check "a clear stopwatch reads Running false, LapCount 0, Elapsed 0" $?

# The interface file of the repository is what the program exports: the same members, types, access.
interface_members() {
    python3 -c '
import sys, xml.etree.ElementTree as ET
node = ET.fromstring(sys.stdin.read())
for i in node.iter("interface"):
    if i.get("name") != "org.orvanta.Lapsmith.Stopwatch":
        continue
    for m in i:
        args = ",".join((a.get("direction") or "") + a.get("type") for a in m.iter("arg"))
        print(m.tag, m.get("name"), m.get("type") or "", m.get("access") or "", args)
' | sort
}
exported=$(gdbus introspect --session --xml -d org.orvanta.Lapsmith -o $path | interface_members)
[ -n "$exported" ] && [ "$exported" = "$(interface_members <"$(dirname "${BASH_SOURCE[0]}")/../../app/org.orvanta.Lapsmith.Stopwatch.xml")" ]
check "the program exports the interface of app/org.orvanta.Lapsmith.Stopwatch.xml" $?

[ "$(call $iface.Start)" = "()" ]; check "Start is answered" $?
[ "$(prop Running)" = true ]; check "and runs the stopwatch" $?
wait_until 5 eval '[ "$(count PropertiesChanged)" = 1 ]'; check "one PropertiesChanged for Start" $?
[ "$(changed Running)" = true ]; check "it says Running true" $?
# Half a second past the third second, so that the title is read clear of its change.
sleep 3.5
[ "$(count PropertiesChanged)" = 1 ]; check "none more over 3.5 s of running" $?
xdotool getwindowname "$win" | grep -Eq '^00:00:0[3-9] - Lapsmith$'; check "while the window refreshed" $?

call $iface.Lap >/dev/null
sleep 0.2
call $iface.Lap >/dev/null
wait_until 5 eval '[ "$(count LapAdded)" = 2 ]'; check "two Lap calls give two LapAdded" $?
read -r number time total < <(last_signal LapAdded | awk '{print $2}' | tr '\n' ' ')
[ "$number" = 2 ]; check "the second LapAdded is lap number 2 ($number)" $?
[ "$(prop LapCount)" = 2 ]; check "LapCount reads 2" $?
[ "$(changed LapCount)" = 2 ]; check "and PropertiesChanged said so" $?
call $iface.Stop >/dev/null
elapsed=$(prop Elapsed)
sleep 0.3
[ "$(prop Elapsed)" = "$elapsed" ] && [ "$(prop Running)" = false ]; check "Stop freezes Elapsed ($elapsed ms)" $?
[ "$(changed Elapsed)" = "$elapsed" ]; check "and PropertiesChanged tells the frozen time" $?
wait_until 5 grep -q 'LapsCount=2' "$work/app/Data.ini"
lap1=$(grep -a '^Lap1=' "$work/app/Data.ini" | cut -d= -f2)
lap0=$(grep -a '^Lap0=' "$work/app/Data.ini" | cut -d= -f2)
awk -v t="$total" -v d="$lap1" 'BEGIN { exit !(t - d * 86400000 < 1 && d * 86400000 - t < 1) }'; check "LapAdded's total is the stored split ($total ms)" $?
awk -v t="$time" -v a="$lap0" -v b="$lap1" 'BEGIN { x = (b - a) * 86400000; exit !(t - x < 1.01 && x - t < 1.01) }'; check "and its time the lap's own ($time ms)" $?
[ "$(xdotool getwindowname "$win" | cut -d' ' -f1)" = "$(awk -v e="$elapsed" 'BEGIN { s = int(e / 1000); printf "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60 }')" ]
check "Elapsed is the time the title shows" $?

# Wrong types and names: refused with an error, nothing changes, nothing is lost.
before=$(count PropertiesChanged)
call $iface.Lap "'x'" | grep -q 'UnknownMethod'; check "Lap with an argument is refused" $?
call $iface.Start 1 2 | grep -q 'Error'; check "Start with two arguments is refused" $?
call org.freedesktop.DBus.Properties.Set $iface Running "<true>" | grep -q 'Error'; check "Running cannot be set" $?
call org.freedesktop.DBus.Properties.Get $iface Nothing | grep -q 'Error'; check "an unknown property is refused" $?
call $iface.Split | grep -q 'UnknownMethod'; check "an unknown method is refused" $?
{ dbus-send --session --print-reply --dest=org.orvanta.Lapsmith $path $iface.Reset int32:5 2>&1 || true; } | grep -q 'UnknownMethod'
check "Reset with an int is refused" $?
[ "$(prop LapCount)" = 2 ] && [ "$(prop Running)" = false ] && [ "$(prop Elapsed)" = "$elapsed" ]; check "the state is as it was" $?
[ "$(count PropertiesChanged)" = "$before" ]; check "and no PropertiesChanged came of them" $?
kill -0 "$app"; check "the program runs on" $?

call $iface.StartStop >/dev/null
[ "$(prop Running)" = true ]; check "StartStop starts a stopped stopwatch" $?
call $iface.StartStop >/dev/null
[ "$(prop Running)" = false ]; check "and stops a running one" $?
call $iface.Reset >/dev/null
[ "$(prop LapCount)" = 0 ] && [ "$(prop Elapsed)" = 0 ]; check "Reset clears it" $?
wait_until 5 eval '[ "$(changed LapCount)" = 0 ]'; check "and PropertiesChanged says LapCount 0" $?

# A second copy: not on the bus, and quiet about it.
QT_QPA_PLATFORM=offscreen "$work/app/lapsmith" >"$work/second.log" 2>&1 &
second=$!
wait_until 10 eval '[ "$(find "$work/bus" -type s | wc -l)" = 2 ]'; check "a second copy runs beside" $?
sleep 1
[ "$(name_owner_pid)" = "$app" ]
check "the name stays with the owner" $?
! grep -qi 'dbus\|org.orvanta' "$work/second.log"; check "the second copy says nothing of it" $?
kill "$second"; wait "$second" 2>/dev/null; second=""

# The owner ends: the name goes with it.
stop_program "$app"; app=""
! gdbus call --session -d org.orvanta.Lapsmith -o $path -m org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; check "the name goes when the program ends" $?
! grep -qi 'dbus' "$work/app.log"; check "the owner said nothing of the bus" $?

# No session bus: the program runs as before.
rm -f "$work/app/Data.ini"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$work/app/lapsmith" >"$work/nobus.log" 2>&1 &
app=$!
wait_until 20 eval '[ -n "$(main_window '"$app"')" ]'; check "without a session bus the program opens its window" $?
"$work/app/lapsmith" --remote start && "$work/app/lapsmith" --remote lap; check "and takes commands" $?
stop_program "$app"; app=""
wait_until 5 grep -q 'LapsCount=1' "$work/app/Data.ini"; check "and keeps them" $?

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
