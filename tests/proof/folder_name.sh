#!/usr/bin/env bash
# folder_name.sh PROGRAM
#
# The real program (offscreen) in a folder whose name is not valid UTF-8 ("caf" and the byte 0xE9,
# Latin-1 "é"), as root and as the user nobody: it keeps Data.ini in that very folder, reads its
# languages from the Langs/ there, writes nothing at the top of the file system, and its run-at-
# log-in entry is valid text that, started as a desktop starts it (gio launch), runs that program.
# Without root only the case of the current user runs; exit code 77 when a tool is missing.
set -uo pipefail

program=$1
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
for tool in strace gio desktop-file-validate; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {
    if [ "$2" = 0 ]; then echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}
value_of() { LC_ALL=C sed -n "s/^$1=\\(.*\\)\\r\$/\\1/p" "$2" | head -1; }
# What the top of the file system holds: its names, and Data.ini's state if there is one.
root_state() {
    LC_ALL=C ls -A / | grep -v '^tmp$'
    [ -e /Data.ini ] && stat -c '%s %Y %i' /Data.ini
    true
}

bad=$(printf 'caf\351')

# run_as USER: the whole case for root or nobody.
run_as() {
    local user=$1 home="$work/$1" folder="$work/$1/$bad" run=()
    mkdir -p "$folder" "$home/home" "$home/config" "$home/bus"
    cp "$program" "$folder/lapsmith"
    cp -r "$(dirname "$program")/Langs" "$folder/Langs"
    chmod 700 "$home/bus"
    if [ "$user" = nobody ]; then
        chown -R 65534:65534 "$home"
        run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    local environment=(env QT_QPA_PLATFORM=offscreen HOME="$home/home" XDG_CONFIG_HOME="$home/config"
        LAPSMITH_INSTANCE_DIR="$home/bus")
    local before
    before=$(root_state)

    # Two laps, stopped, and run at log-in turned on.
    (cd "$work" && exec "${environment[@]}" LAPSMITH_SCRIPT='actStart;actLap*2;actStop;actAutostart;wait/1500;actExit' \
        strace -f -qq -o "$home/trace" -e trace=openat,rename,renameat,renameat2,linkat \
        "${run[@]}" "$folder/lapsmith") >"$home/stdout" 2>"$home/stderr" &
    local pid=$!
    pids+=("$pid")
    local status=hung _
    for _ in $(seq 600); do
        if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; status=$?; break; fi
        sleep 0.1
    done
    check "$user: the program ends with exit code 0 (got $status)" "$([ "$status" = 0 ]; echo $?)"
    check "$user: Data.ini is in the folder \"$bad\" (LapsCount=$(value_of LapsCount "$folder/Data.ini"))" \
        "$([ "$(value_of LapsCount "$folder/Data.ini")" = 2 ] && [ "$(value_of IsStopped "$folder/Data.ini")" = 1 ]; echo $?)"
    check "$user: no per-user Data.ini was needed" "$([ ! -e "$home/config/Lapsmith" ]; echo $?)"
    check "$user: no save failed" "$(! grep -q 'Cannot save' "$home/stderr"; echo $?)"
    LC_ALL=C grep -E 'openat\(.*Langs/[a-z]+\.txt", O_RDONLY.*= [0-9]+$' "$home/trace" >/dev/null
    check "$user: the language files beside it are read" $?
    ! LC_ALL=C grep -E '"/Data\.ini' "$home/trace" >/dev/null
    check "$user: nothing at the top of the file system is opened or renamed" $?
    check "$user: the top of the file system is as it was" "$([ "$(root_state)" = "$before" ]; echo $?)"

    # The run-at-log-in entry: valid, and it runs this program.
    local entry="$home/config/autostart/Lapsmith.desktop"
    check "$user: the run-at-log-in entry is written" "$([ -f "$entry" ]; echo $?)"
    iconv -f UTF-8 -t UTF-8 "$entry" >/dev/null 2>&1
    check "$user: the entry is valid UTF-8" $?
    desktop-file-validate "$entry" >"$home/validate" 2>&1
    check "$user: desktop-file-validate passes ($(head -c 200 "$home/validate"))" $?
    sed -n 's/^Exec=/  Exec=/p' "$entry"
    (cd "$work" && exec "${environment[@]}" LAPSMITH_SCRIPT='actStart;wait/1300;actExit' "${run[@]}" \
        gio launch "$entry") >>"$home/stdout" 2>>"$home/stderr"
    local started=1
    for _ in $(seq 300); do
        if [ "$(value_of IsStopped "$folder/Data.ini")" = 0 ]; then started=0; break; fi
        sleep 0.1
    done
    check "$user: the entry started as a desktop starts it runs that program: its stopwatch runs" "$started"
    # It ends by itself; its socket goes with it.
    for _ in $(seq 300); do
        [ -z "$(find "$home/bus" -type s 2>/dev/null)" ] && break
        sleep 0.1
    done
    check "$user: and it ends" "$([ -z "$(find "$home/bus" -type s 2>/dev/null)" ]; echo $?)"
    [ "$failures" = 0 ] || { echo "--- stderr ($user):"; tail -5 "$home/stderr"; }
}

run_as "$(id -un)"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    run_as nobody
else
    echo "SKIP: the case as the user nobody needs root and setpriv"
fi

[ "$failures" = 0 ] && echo "all checks passed" || echo "$failures checks FAILED"
[ "$failures" = 0 ]
