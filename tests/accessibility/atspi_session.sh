#!/usr/bin/env bash
# Runs a command where a screen reader would see the program: in a private D-Bus session with the
# AT-SPI bus of at-spi2-core, on the X display of the test run. Qt programs started by the command
# join that bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON). Exits 77 (skipped) when a piece is missing.
# usage: atspi_session.sh COMMAND [ARGUMENTS...]
set -uo pipefail
launcher=/usr/libexec/at-spi-bus-launcher
if [ "${1:-}" != --inside ]; then
    for tool in dbus-run-session dbus-send; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (dbus)"; exit 77; }
    done
    [ -x "$launcher" ] || { echo "SKIP: $launcher is missing (at-spi2-core)"; exit 77; }
    [ -n "${DISPLAY:-}" ] || { echo "SKIP: no X display (DISPLAY is not set)"; exit 77; }
    exec dbus-run-session -- bash "$0" --inside "$@"
fi
shift

# The bus launcher of this session only; it ends the accessibility bus it started when it ends.
"$launcher" --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null' EXIT
# Asking the bus only whether the name has an owner starts no second launcher by activation.
has_owner() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
}
up=1
for _ in $(seq 300); do
    if has_owner; then up=0; break; fi
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
done
[ "$up" = 0 ] || { echo "FAILED: the AT-SPI bus did not come up"; exit 1; }

export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$@"
