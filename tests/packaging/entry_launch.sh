#!/usr/bin/env bash
# The installed desktop entry starts the program from a desktop whose PATH lacks the prefix's bin
# folder, as ~/.local/bin often is: cmake --install into a prefix of the test's own (its name holds
# a blank, a quote, a dollar sign and brackets, which the entry must quote), then the entry is
# launched the way a desktop does it (gio launch, which reads the entry as GLib does) with
# PATH=/usr/bin:/bin: the main window of the installed program appears.
# Installed into a DESTDIR, Exec names the final path, not the staging one; for the /usr prefix
# it keeps the plain name.
# Usage: entry_launch.sh BUILD_DIR CMAKE. Needs DISPLAY with a window manager, xdotool and gio
# (Debian package libglib2.0-bin); skipped (77) without gio.
set -uo pipefail
build=$1
cmake=$2
work=$(mktemp -d)
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"
# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
if ! command -v gio >/dev/null; then
    echo "SKIP: gio is not installed (Debian package libglib2.0-bin)"
    exit 77
fi
app_id=org.orvanta.Lapsmith
entry_exec() { sed -n 's/^Exec=//p' "$1" | head -n 1; } # the entry's own, before its actions'

# Staged installs: the Exec line names where the program will be.
for prefix in /usr /opt/lapsmith; do
    dest="$work/dest$(echo "$prefix" | tr / _)"
    DESTDIR="$dest" "$cmake" --install "$build" --prefix "$prefix" >"$work/stage.log" 2>&1 || cat "$work/stage.log"
    exec_line=$(entry_exec "$dest$prefix/share/applications/$app_id.desktop")
    expected=$([ "$prefix" = /usr ] && echo lapsmith || echo "$prefix/bin/lapsmith")
    [ "$exec_line" = "$expected" ]; check "installed for $prefix into a DESTDIR, Exec is $expected ($exec_line)" $?
done

prefix="$work/it's \$HOME (user)/.local"
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAILED: cmake --install --prefix $prefix"
    exit 1
fi
entry="$prefix/share/applications/$app_id.desktop"
exec_line=$(entry_exec "$entry")
echo "Exec=$exec_line"
[ "$exec_line" = "\"$work/it's \\\\\$HOME (user)/.local/bin/lapsmith\"" ]
check "Exec names the installed link by its absolute path, quoted and escaped" $?
if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate accepts the entry" "$(desktop-file-validate "$entry" >&2; echo $?)"
fi

mkdir -p "$work/bus" "$work/config" "$work/home"
chmod 700 "$work/bus"
installed="$prefix/lib/lapsmith/lapsmith"
env -i DISPLAY="$DISPLAY" HOME="$work/home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=xcb \
    LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config" \
    gio launch "$entry" >"$work/launch.log" 2>&1
status=$?
check "gio launch starts the entry with PATH=/usr/bin:/bin (status $status)" $status
[ $status = 0 ] || cat "$work/launch.log"
# The main window whose process runs the installed program.
installed_window() {
    local w pid
    for w in $(xdotool search --all --onlyvisible --name '^Lapsmith$' 2>/dev/null); do
        pid=$(xdotool getwindowpid "$w" 2>/dev/null) || continue
        if [ "$(readlink "/proc/$pid/exe")" = "$installed" ]; then
            win=$w
            app=$pid
            return 0
        fi
    done
    return 1
}
app=""
wait_until 20 installed_window
check "the installed program's main window appears" $?
if [ -n "$app" ]; then
    pids+=("$app")
    wait_until 10 framed "$win"; check "the window manager frames it" $?
    stop_program "$app"
fi
rm -rf "$prefix"
echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
