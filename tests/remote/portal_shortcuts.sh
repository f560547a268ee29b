#!/usr/bin/env bash
# The global keys through the XDG desktop portal: the real program (without X, as on Wayland) on a
# private session bus with a stand-in portal that speaks org.freedesktop.portal.GlobalShortcuts.
# The program opens a session, binds the keys of Data.ini as the shortcuts' preferred triggers,
# and an Activated signal of its session runs the command (a lap follows "lap"); one of another
# session does nothing; a refused binding is reported; the session is closed at the end. Without
# a portal and without X, the program says the keys are not available.
#   portal_shortcuts.sh PROGRAM STANDIN
set -uo pipefail
program=$1 standin=$2
command -v dbus-run-session >/dev/null && command -v gdbus >/dev/null ||
    { echo "skipped: dbus-run-session or gdbus is missing (scripts/test installs them)"; exit 77; }
if [ -z "${LAPSMITH_PRIVATE_BUS:-}" ]; then
    LAPSMITH_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
work=$(mktemp -d)
mkdir -p "$work/app"
cp "$program" "$work/app/lapsmith"
export LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/system"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
app="" portal=""
cleanup() { local p; for p in $app $portal; do kill -9 "$p" 2>/dev/null; done; rm -rf "$work"; }
trap cleanup EXIT
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
field() { "$work/app/lapsmith" --status 2>/dev/null | cut -d' ' -f"$1"; }
# Qt's combined key values: F9, Ctrl+Alt+L.
f9=$((0x01000038)) ctrl_alt_l=$((0x0C00004C))
standin_call() { gdbus call --session -d org.freedesktop.portal.Desktop -o /org/freedesktop/portal/desktop -m "org.orvanta.PortalStandIn.$1" "$2" >/dev/null; }

start_portal() { # BIND_RESPONSE
    : >"$work/portal.log"
    "$standin" "$work/portal.log" "$1" &
    portal=$!
    wait_until 10 eval 'gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner org.freedesktop.portal.Desktop 2>/dev/null | grep -q true'
}
start_with() { # Data.ini lines
    printf '\xEF\xBB\xBF[Main]\r\n%s' "$1" >"$work/app/Data.ini"
    "$work/app/lapsmith" >"$work/app.log" 2>&1 &
    app=$!
    wait_until 20 eval '[ -n "$(field 1)" ]' || { echo "the program did not answer"; cat "$work/app.log"; exit 1; }
}
keys="GlobalKeyStartStop=$f9"$'\r\n'"GlobalKeyLap=$ctrl_alt_l"$'\r\n'

start_portal 0; check "the stand-in portal is on the bus" $?
start_with "$keys"
wait_until 10 grep -q '^BindShortcuts ' "$work/portal.log"; check "the program opens a session and binds its keys" $?
grep -q '^CreateSession ' "$work/portal.log"; check "after CreateSession" $?
bind=$(grep '^BindShortcuts ' "$work/portal.log" | head -1)
session=$(grep '^CreateSession ' "$work/portal.log" | head -1 | cut -d' ' -f2)
[ -n "$session" ] && [ "$(echo "$bind" | cut -d' ' -f2)" = "$session" ]; check "in the session it was given" $?
echo "$bind" | grep -q 'start-stop=F9 (Start/Stop)'; check "Start/Stop as F9" $?
echo "$bind" | grep -q 'lap=CTRL+ALT+l (Lap)'; check "Lap as CTRL+ALT+l" $?
[ -n "$bind" ] && ! echo "$bind" | grep -q 'reset='; check "no shortcut for the unset Reset key" $?

standin_call Activate start-stop
wait_until 5 eval '[ "$(field 1)" = running ]'; check "Activated start-stop starts the stopwatch" $?
standin_call Activate lap
wait_until 5 eval '[ "$(field 4)" = 1 ]'; check "Activated lap takes a lap" $?
standin_call Activate lap
wait_until 5 eval '[ "$(field 4)" = 2 ]'; check "and another" $?
standin_call ActivateOther lap
standin_call Activate unknown-id
sleep 0.5
[ "$(field 4)" = 2 ]; check "another session's Activated and an unknown id do nothing" $?
"$work/app/lapsmith" --remote exit
wait_until 5 eval '! kill -0 '"$app"' 2>/dev/null'; check "the program ends" $?
app=""
wait_until 5 grep -q "^Close $session" "$work/portal.log"; check "and closes its portal session" $?
kill "$portal"; wait "$portal" 2>/dev/null; portal=""

# The desktop refuses (the user cancelled its dialog): reported, the program runs on.
start_portal 1
start_with "$keys"
wait_until 10 grep -q 'The desktop did not take the global shortcuts' "$work/app.log"; check "a refused binding is reported" $?
[ "$(field 1)" = stopped ]; check "and the program runs on" $?
"$work/app/lapsmith" --remote exit; wait_until 5 eval '! kill -0 '"$app"' 2>/dev/null'; app=""
kill "$portal"; wait "$portal" 2>/dev/null; portal=""

# No portal and no X: nothing to bind with.
start_with "$keys"
wait_until 10 grep -q 'Global shortcuts are not available on this desktop' "$work/app.log"; check "without a portal or X the keys are reported unavailable" $?
"$work/app/lapsmith" --remote exit; wait_until 5 eval '! kill -0 '"$app"' 2>/dev/null'; app=""

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
