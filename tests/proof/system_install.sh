#!/usr/bin/env bash
# system_install.sh BUILD CMAKE
#
# A system-wide install: cmake --install into a prefix that belongs to root (mode 755), and the
# program started from PREFIX/bin/lapsmith by the user nobody (setpriv), under Xvfb with a window
# manager, with a home folder of its own. Start, three laps, Stop; then two more starts: the laps
# come back, no message box is ever shown (counted as the dialog windows the program maps on the
# X server), the user's own $XDG_CONFIG_HOME/Lapsmith/Data.ini holds them, and nothing in the
# prefix changes. Then an administrator's Data.ini beside the program: a new user starts from a
# copy of it, and it stays as it was. Last, root starts it from a read-only bind mount of the
# prefix: root cannot write there either, and gets a file of its own. Needs root, setpriv,
# DISPLAY, xdotool and xprop; exit code 77 when one is missing.
set -uo pipefail

build=$1
cmake=$2
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "a prefix that belongs to root and a run as nobody need root"
[ -n "${DISPLAY:-}" ] || skip "no DISPLAY; this test runs under the Xvfb that scripts/test starts"
for tool in setpriv xdotool xprop; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

work=$(mktemp -d)
chmod 755 "$work"
pid=""
mounted=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; fi
    if [ -n "$mounted" ]; then umount "$mounted"; fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {
    if [ "$2" = 0 ]; then echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}
value_of() { LC_ALL=C sed -n "s/^$1=\\(.*\\)\\r\$/\\1/p" "$2" | head -1; }
laps_of() { LC_ALL=C grep -a '^Lap[0-9]*=' "$1" | sort; }

prefix="$work/prefix"
mkdir -m 755 "$prefix"
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAILED: cmake --install"
    exit 1
fi
chown -R root:root "$prefix"
chmod -R go-w "$prefix"
program="$prefix/bin/lapsmith"
[ -x "$program" ] || { echo "FAILED: no $program after the install"; exit 1; }
# Everything about the prefix that a write could change: names, kinds, modes, owners, sizes,
# times, link targets, and the bytes of every file.
prefix_state() {
    (cd "$prefix" && find . -printf '%p %y %m %u %g %s %T@ %l\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
before=$(prefix_state)

# new_user NAME: a home folder of nobody's own, with a folder for the instance sockets.
new_user() {
    local home="$work/$1"
    mkdir -p "$home/bus" "$home/runtime"
    chmod 700 "$home" "$home/bus" "$home/runtime"
    chown -R 65534:65534 "$home"
    echo "$home"
}

# run_program HOME SCRIPT: runs the installed program as nobody (as the user of as_user) until it
# ends, answering any message box it shows; sets status, shown (the main window was mapped) and
# dialogs (the message boxes and dialogs seen).
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
run_program() {
    local home=$1 script=$2 w type _
    local seen=" "
    (cd "$work" && exec env -u XDG_RUNTIME_DIR HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_RUNTIME_DIR="$home/runtime" LAPSMITH_INSTANCE_DIR="$home/bus" QT_QPA_PLATFORM=xcb \
        LAPSMITH_SCRIPT="$script" "${as_user[@]}" "$program") \
        >"$home/stdout" 2>>"$home/stderr" &
    pid=$!
    status=hung shown=0 dialogs=0
    for _ in $(seq 600); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            type=$(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null) || continue
            case "$type" in
                *_NET_WM_WINDOW_TYPE_DIALOG*)
                    if [[ "$seen" != *" $w "* ]]; then
                        seen+="$w "
                        dialogs=$((dialogs + 1))
                        echo "  a dialog: $(xprop -id "$w" WM_NAME 2>/dev/null)"
                    fi
                    timeout 5 xdotool windowactivate --sync "$w" key Return 2>/dev/null
                    ;;
                *_NET_WM_WINDOW_TYPE_NORMAL*) shown=1 ;;
            esac
        done
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            pid=""
            return 0
        fi
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}

# ----- A new user: Start, three laps, Stop -----
home=$(new_user user)
user_ini="$home/.config/Lapsmith/Data.ini"
run_program "$home" 'wait/500;actStart;actLap*3/300;actStop;wait/1500;actExit'
check "first start: the main window is shown" "$([ "$shown" = 1 ]; echo $?)"
check "first start: ends with exit code 0 (got $status)" "$([ "$status" = 0 ]; echo $?)"
check "first start: no message box was shown ($dialogs)" "$([ "$dialogs" = 0 ]; echo $?)"
check "first start: no save failed" "$(! grep -q 'Cannot save' "$home/stderr"; echo $?)"
check "the user's own file $user_ini holds the three laps, stopped (LapsCount=$(value_of LapsCount "$user_ini"), IsStopped=$(value_of IsStopped "$user_ini"))" \
    "$([ "$(value_of LapsCount "$user_ini")" = 3 ] && [ "$(value_of IsStopped "$user_ini")" = 1 ] &&
        [ "$(value_of IsClear "$user_ini")" = 0 ]; echo $?)"
check "it belongs to the user" "$([ "$(stat -c %u "$user_ini" 2>/dev/null)" = 65534 ]; echo $?)"
check "no Data.ini beside the installed program" "$([ ! -e "$prefix/lib/lapsmith/Data.ini" ]; echo $?)"
laps_of "$user_ini" >"$work/laps-first"

# ----- Restart: the laps are back -----
run_program "$home" 'wait/1500;actExit'
check "restart: ends with exit code 0 (got $status), no message box ($dialogs)" \
    "$([ "$status" = 0 ] && [ "$dialogs" = 0 ]; echo $?)"
check "restart: the three laps are still there, stopped (LapsCount=$(value_of LapsCount "$user_ini"))" \
    "$([ "$(value_of LapsCount "$user_ini")" = 3 ] && [ "$(value_of IsStopped "$user_ini")" = 1 ] &&
        laps_of "$user_ini" | cmp -s - "$work/laps-first"; echo $?)"
# Resumed with one lap more: the three from before are still there, so they were read back.
run_program "$home" 'wait/500;actStart;actLap;actStop;wait/1500;actExit'
check "resume: ends with exit code 0 (got $status), no message box ($dialogs)" \
    "$([ "$status" = 0 ] && [ "$dialogs" = 0 ]; echo $?)"
laps_of "$user_ini" >"$work/laps-after"
check "resume: the three laps are back, with the new one (LapsCount=$(value_of LapsCount "$user_ini"))" \
    "$([ "$(value_of LapsCount "$user_ini")" = 4 ] &&
        [ "$(LC_ALL=C comm -23 <(cut -d= -f2 "$work/laps-first" | sort) <(cut -d= -f2 "$work/laps-after" | sort) | wc -l)" = 0 ]; echo $?)"
check "nothing in the prefix changed" "$([ "$(prefix_state)" = "$before" ]; echo $?)"

# ----- An administrator's defaults beside the program -----
admin="$prefix/lib/lapsmith/Data.ini"
printf '\357\273\277[Main]\r\nStayOnTop=1\r\nAdminNote=kept\r\n' >"$admin"
chmod 644 "$admin"
before=$(prefix_state)
home=$(new_user second)
user_ini="$home/.config/Lapsmith/Data.ini"
run_program "$home" 'wait/500;actStart;actLap*2/300;actStop;wait/1500;actExit'
check "a second user: ends with exit code 0 (got $status), no message box ($dialogs)" \
    "$([ "$status" = 0 ] && [ "$dialogs" = 0 ]; echo $?)"
check "the second user's file starts from the administrator's copy (StayOnTop=$(value_of StayOnTop "$user_ini"), AdminNote=$(value_of AdminNote "$user_ini"))" \
    "$([ "$(value_of StayOnTop "$user_ini")" = 1 ] && [ "$(value_of AdminNote "$user_ini")" = kept ]; echo $?)"
check "and holds the user's two laps (LapsCount=$(value_of LapsCount "$user_ini"))" \
    "$([ "$(value_of LapsCount "$user_ini")" = 2 ]; echo $?)"
check "the administrator's Data.ini and the rest of the prefix are as they were" \
    "$([ "$(prefix_state)" = "$before" ]; echo $?)"

# ----- Root, from a read-only mount of the install: root cannot write there either -----
mkdir "$work/readonly"
if mount --bind "$prefix" "$work/readonly" 2>"$work/mount.err" && mounted="$work/readonly" &&
    mount -o remount,bind,ro "$work/readonly" 2>>"$work/mount.err"; then
    before=$(prefix_state)
    home=$(new_user root)
    chown -R root:root "$home"
    user_ini="$home/.config/Lapsmith/Data.ini"
    program="$work/readonly/bin/lapsmith"
    as_user=()
    run_program "$home" 'wait/500;actStart;actLap*2/300;actStop;wait/1500;actExit'
    check "root from a read-only mount: ends with exit code 0 (got $status), no message box ($dialogs)" \
        "$([ "$status" = 0 ] && [ "$dialogs" = 0 ]; echo $?)"
    check "root from a read-only mount: its own file holds the laps, from the administrator's copy (LapsCount=$(value_of LapsCount "$user_ini"), AdminNote=$(value_of AdminNote "$user_ini"))" \
        "$([ "$(value_of LapsCount "$user_ini")" = 2 ] && [ "$(value_of AdminNote "$user_ini")" = kept ]; echo $?)"
    check "root from a read-only mount: the prefix is as it was" "$([ "$(prefix_state)" = "$before" ]; echo $?)"
else
    echo "SKIP: no read-only bind mount here ($(cat "$work/mount.err")); root on a read-only file system is not checked"
fi

[ "$failures" = 0 ] || { echo "--- stderr:"; tail -n 5 "$work"/*/stderr; }
[ "$failures" = 0 ] && echo "all checks passed" || echo "$failures checks FAILED"
[ "$failures" = 0 ]
