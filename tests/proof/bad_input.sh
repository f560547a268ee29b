#!/usr/bin/env bash
# bad_input.sh PROGRAM BUS_CLIENT
#
# The real program started beside a "Data.ini" that is broken in every way at hand, beside
# broken language files, and sent broken command frames. Each start must show the main window
# (seen on the X server: a normal window of the program's process that is mapped) within a
# minute (a guard against hangs; the time it took is printed), end with exit code 0 when its
# script asks it to, without a crash or a sanitizer report, leave a file it could not read byte
# for byte as it was, and hold the state it could read. The error reports the program shows on
# the way (message boxes) are answered with Return. Needs DISPLAY (Xvfb with a window manager)
# and xdotool; runs the unreadable-file and unwritable-folder cases as the user nobody (65534),
# which needs root and setpriv. Beside a folder it cannot write, the user's own Data.ini takes
# over and no error is shown; only where neither can be written is every failed save reported.
set -uo pipefail

program=$1
bus_client=$2
skip() { echo "SKIP: $*"; exit 77; }
[ -n "${DISPLAY:-}" ] || skip "no DISPLAY; this test runs under the Xvfb that scripts/test starts"
for tool in xdotool xprop sha256sum iconv; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
as_nobody=0
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then as_nobody=1; fi

work=$(mktemp -d)
chmod 755 "$work" # the cases run as nobody reach their folders through it
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {
    if [ "$2" = 0 ]; then echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}

now_days=$(awk -v t="$EPOCHREALTIME" 'BEGIN { printf "%.8f", t / 86400 + 25569 }')
# A stopped stopwatch with three laps, as lines without the mark; the file encodings come later.
state_lines() {
    awk -v now="$now_days" 'BEGIN {
        printf "[Main]\r\nStartTime=%.8f\r\nStartTimeLap=%.8f\r\nStopTime=%.8f\r\n", now - 1, now - 0.9, now - 0.8
        printf "IsClear=0\r\nIsStopped=1\r\nLapsCount=3\r\nLap0=0.01\r\nLap1=0.02\r\nLap2=0.05\r\n" }'
}
bom() { printf '\357\273\277'; }

value_of() { LC_ALL=C sed -n "s/^$1=\\(.*\\)\\r\$/\\1/p" "$2" | head -1; }

# new_folder NAME: a fresh program folder, printed.
new_folder() {
    local d="$work/$1"
    mkdir -p "$d/app" "$d/bus"
    chmod 700 "$d/bus"
    cp "$program" "$d/app/lapsmith"
    cp -r "$(dirname "$program")/Langs" "$d/app/Langs"
    echo "$d"
}

# start_program FOLDER USER SCRIPT: starts the program there (as nobody when USER is nobody).
start_program() {
    local d=$1 user=$2 script=$3
    local run=()
    # With TRACE_FILES set, the folders the program makes and the files it opens are traced there.
    if [ -n "${TRACE_FILES:-}" ]; then
        run=(strace -f -qq -e trace=mkdir,mkdirat,openat -o "$TRACE_FILES")
    fi
    if [ "$user" = nobody ]; then
        chown -R 65534:65534 "$d/bus"
        run+=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    fi
    (cd "$d/app" && exec env LAPSMITH_INSTANCE_DIR="$d/bus" QT_QPA_PLATFORM=xcb HOME="$d" \
        LAPSMITH_SCRIPT="$script" "${run[@]}" ./lapsmith) >"$d/stdout" 2>"$d/stderr" &
    pid=$!
    window_pid=$pid
    if [ -n "${TRACE_FILES:-}" ]; then
        # The program is strace's child: its windows carry its own process id.
        local child=""
        for _ in $(seq 100); do
            child=$(ps -o pid= --ppid "$pid" 2>/dev/null | tr -d ' ' | head -1)
            [ -n "$child" ] && break
            sleep 0.05
        done
        window_pid=${child:-$pid}
    fi
}

# Windows of the program: "dialog ID" or "main ID" for each one mapped.
windows() {
    local w type
    for w in $(xdotool search --onlyvisible --pid "${window_pid:-$pid}" 2>/dev/null); do
        type=$(xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null) || continue
        case "$type" in
            *_NET_WM_WINDOW_TYPE_DIALOG*) echo "dialog $w" ;;
            *_NET_WM_WINDOW_TYPE_NORMAL*) echo "main $w" ;;
        esac
    done
}

# watch_program SECONDS: waits for the program to end, answering its error reports; sets
# shown (the main window was mapped), reports (message boxes answered) and status.
watch_program() {
    local limit=$(( $1 * 10 )) kind w _ began=${EPOCHREALTIME/./}
    shown=0 shown_after="" reports=0 status=""
    for _ in $(seq "$limit"); do
        while read -r kind w; do
            case "$kind" in
                main)
                    shown=1
                    [ -n "$shown_after" ] || shown_after="$(( (${EPOCHREALTIME/./} - began) / 1000 )) ms"
                    ;;
                dialog)
                    reports=$((reports + 1))
                    timeout 5 xdotool windowactivate --sync "$w" key Return 2>/dev/null
                    ;;
            esac
        done < <(windows)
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
    status="hung"
}

# no_crash_report FOLDER
no_crash_report() { ! grep -qE 'Sanitizer|runtime error:|Segmentation|Aborted|terminate called' "$1/stderr"; }

# run_case NAME USER EXPECT: the program in the folder the setup just filled, with a script that
# waits 1.5 s once the window is shown and exits. EXPECT: "untouched" (a file that could not be
# read stays as it was), "clear" (it comes up clear), "state" (the three laps read back).
run_case() {
    local name=$1 user=$2 expect=$3 d=$folder
    local before=""
    [ -f "$d/app/Data.ini" ] && before=$(sha256sum <"$d/app/Data.ini")
    [ -d "$d/app/Data.ini" ] && before=folder
    start_program "$d" "$user" 'wait/1500;actExit'
    watch_program 60
    check "$name: the main window is shown (after ${shown_after:-never}; $reports error reports answered)" \
        "$([ "$shown" = 1 ]; echo $?)"
    check "$name: ends with exit code 0 (got $status)" "$([ "$status" = 0 ]; echo $?)"
    no_crash_report "$d"
    check "$name: no crash or sanitizer report" $?
    case "$expect" in
        untouched)
            if [ "$before" = folder ]; then
                check "$name: the folder is left as it was" "$([ -f "$d/app/Data.ini/keep" ]; echo $?)"
            elif [ -n "$before" ]; then
                check "$name: the file it could not read is left as it was" \
                    "$([ -f "$d/app/Data.ini" ] && [ "$(sha256sum <"$d/app/Data.ini")" = "$before" ]; echo $?)"
            fi
            ;;
        clear)
            check "$name: it comes up clear (IsClear=$(value_of IsClear "$d/app/Data.ini"))" \
                "$([ "$(value_of IsClear "$d/app/Data.ini")" = 1 ]; echo $?)"
            ;;
        state)
            check "$name: the stored laps are read (LapsCount=$(value_of LapsCount "$d/app/Data.ini"), Lap2=$(value_of Lap2 "$d/app/Data.ini"))" \
                "$([ "$(value_of LapsCount "$d/app/Data.ini")" = 3 ] && [ "$(value_of Lap2 "$d/app/Data.ini")" = 0.05 ]; echo $?)"
            ;;
    esac
    [ "$failures" = 0 ] || { echo "--- stderr of $name:"; tail -5 "$d/stderr"; }
    rm -rf "$d"
}

# ----- Data.ini -----
folder=$(new_folder empty); : >"$folder/app/Data.ini"
run_case "empty Data.ini" root clear

folder=$(new_folder garbage)
awk 'BEGIN { srand(7); for (i = 0; i < 65536; i++) printf "%c", int(rand() * 256) }' >"$folder/app/Data.ini"
run_case "binary garbage" root clear

folder=$(new_folder huge)
{ bom; state_lines; yes 'Lap1=0.02' | head -c $((50 * 1024 * 1024)); } >"$folder/app/Data.ini"
run_case "50 MB of text" root untouched

folder=$(new_folder utf16-mark)
{ printf '\377\376'; state_lines | iconv -f UTF-8 -t UTF-16LE; } >"$folder/app/Data.ini"
run_case "UTF-16 LE with a mark" root state

folder=$(new_folder utf16be-mark)
{ printf '\376\377'; state_lines | iconv -f UTF-8 -t UTF-16BE; } >"$folder/app/Data.ini"
run_case "UTF-16 BE with a mark" root state

folder=$(new_folder utf16-bare)
state_lines | iconv -f UTF-8 -t UTF-16LE >"$folder/app/Data.ini"
run_case "UTF-16 without a mark" root any

folder=$(new_folder lapscount)
{ bom; state_lines | sed 's/^LapsCount=3\r$/LapsCount=2147483647\r/'; } >"$folder/app/Data.ini"
run_case "LapsCount=2147483647" root any

for value in nan NaN inf -inf INF 1e308 -1e308 1.7976931348623157E308 -1 -46000 1e-320; do
    folder=$(new_folder "times$value")
    { bom; printf '[Main]\r\nStartTime=%s\r\nStartTimeLap=%s\r\nStopTime=%s\r\nIsClear=0\r\nIsStopped=%s\r\n' \
        "$value" "$value" "$value" 1; printf 'LapsCount=3\r\nLap0=%s\r\nLap1=%s\r\nLap2=%s\r\n' "$value" "$value" "$value"; } \
        >"$folder/app/Data.ini"
    run_case "times $value (stopped)" root any
    folder=$(new_folder "times-running$value")
    { bom; printf '[Main]\r\nStartTime=%s\r\nStartTimeLap=%s\r\nStopTime=%s\r\nIsClear=0\r\nIsStopped=%s\r\n' \
        "$value" "$value" "$value" 0; printf 'LapsCount=3\r\nLap0=%s\r\nLap1=%s\r\nLap2=%s\r\n' "$value" "$value" "$value"; } \
        >"$folder/app/Data.ini"
    run_case "times $value (running)" root any
done

# Window placement at the ends of the integer range, for both windows (the floating one shown).
placement_case() { # class left top width height
    folder=$(new_folder "placement-$1-$2-$4")
    { bom; state_lines; printf 'ShowFloatingWindow=1\r\n%sLeft=%s\r\n%sTop=%s\r\n%sWidth=%s\r\n%sHeight=%s\r\n%sState=0\r\n' \
        "$1" "$2" "$1" "$3" "$1" "$4" "$1" "$5" "$1"; } >"$folder/app/Data.ini"
    run_case "$1 at $2,$3 sized $4 x $5" root state
}
for class in TFloatingForm TMainForm; do
    placement_case "$class" 2147483647 2147483647 2147483647 2147483647
    placement_case "$class" -2147483648 -2147483648 -2147483648 -2147483648
    placement_case "$class" 2147483647 -2147483648 -2147483648 2147483647
    placement_case "$class" -2147483648 2147483647 2147483647 -2147483648
done

folder=$(new_folder directory); mkdir "$folder/app/Data.ini"; : >"$folder/app/Data.ini/keep"
run_case "a folder named Data.ini" root untouched

if [ "$as_nobody" = 1 ]; then
    folder=$(new_folder unreadable)
    { bom; state_lines; } >"$folder/app/Data.ini"
    chown -R 65534:65534 "$folder/app"
    chown root:root "$folder/app/Data.ini"
    chmod 600 "$folder/app/Data.ini"
    run_case "an unreadable Data.ini (as nobody)" nobody untouched

    # One it may write but not read: nothing but the program's own care keeps it.
    folder=$(new_folder writeonly)
    { bom; state_lines; } >"$folder/app/Data.ini"
    chown -R 65534:65534 "$folder/app"
    chmod 200 "$folder/app/Data.ini"
    run_case "a Data.ini it may write but not read (as nobody)" nobody untouched

    # A folder it cannot write: the user's own Data.ini (in $HOME/.config/Lapsmith) takes over,
    # starting from a copy of the one beside the program, which stays as it was.
    folder=$(new_folder unwritable)
    { bom; state_lines; } >"$folder/app/Data.ini"
    chmod 644 "$folder/app/Data.ini"
    chmod 555 "$folder/app"
    chown 65534:65534 "$folder"
    before=$(sha256sum <"$folder/app/Data.ini")
    start_program "$folder" nobody 'actStart;wait/1200;actLap;wait/1500;actExit'
    watch_program 60
    user_ini="$folder/.config/Lapsmith/Data.ini"
    check "a folder it cannot write (as nobody): the main window is shown ($reports error reports answered)" "$([ "$shown" = 1 ]; echo $?)"
    check "a folder it cannot write: ends with exit code 0 (got $status)" "$([ "$status" = 0 ]; echo $?)"
    check "a folder it cannot write: no error report" "$([ "$reports" = 0 ]; echo $?)"
    check "a folder it cannot write: the user's own Data.ini holds the stored laps and the new one (LapsCount=$(value_of LapsCount "$user_ini"))" \
        "$([ "$(value_of LapsCount "$user_ini")" = 4 ] && [ "$(value_of IsStopped "$user_ini")" = 0 ]; echo $?)"
    check "a folder it cannot write: Data.ini beside the program is left as it was" \
        "$([ "$(sha256sum <"$folder/app/Data.ini")" = "$before" ]; echo $?)"
    no_crash_report "$folder"
    check "a folder it cannot write: no crash or sanitizer report" $?
    rm -rf "$folder"

    # Neither that folder nor the home folder can be written: the copy still keeps the stored
    # state and tries every save, and each failure goes to the message bar, not to a box (the
    # bar's reports themselves are heard over AT-SPI in the full-disk test; a program run as
    # another user cannot reach this session's accessibility bus).
    folder=$(new_folder unwritable-home)
    { bom; state_lines; } >"$folder/app/Data.ini"
    chmod 644 "$folder/app/Data.ini"
    chmod 555 "$folder/app"
    before=$(sha256sum <"$folder/app/Data.ini")
    TRACE_FILES="$folder/trace" start_program "$folder" nobody 'actStart;wait/1200;actLap;wait/1500;actExit'
    watch_program 60
    tries=$(grep -c 'mkdir.*\.config.*EACCES' "$folder/trace" 2>/dev/null)
    check "nowhere to write (as nobody): the main window is shown ($reports error reports answered)" "$([ "$shown" = 1 ]; echo $?)"
    check "nowhere to write: ends with exit code 0 (got $status)" "$([ "$status" = 0 ]; echo $?)"
    check "nowhere to write: the saves are tried ($tries times) and fail" "$([ "${tries:-0}" -ge 2 ]; echo $?)"
    check "nowhere to write: no box for a failed save" "$([ "$reports" = 0 ]; echo $?)"
    check "nowhere to write: the copy keeps the stored state though no lock can be made" \
        "$(grep -q 'cannot be made' "$folder/stderr"; echo $?)"
    check "nowhere to write: Data.ini is left as it was" \
        "$([ "$(sha256sum <"$folder/app/Data.ini")" = "$before" ]; echo $?)"
    no_crash_report "$folder"
    check "nowhere to write: no crash or sanitizer report" $?
    rm -rf "$folder"
else
    echo "SKIP: the unreadable-file and unwritable-folder cases need root and setpriv to run as nobody"
fi

# ----- Language files (Language=7 picks German) -----
lang_case() {
    local name=$1
    folder=$(new_folder "lang-$2")
    { bom; state_lines; printf 'Language=%s\r\n' "$3"; } >"$folder/app/Data.ini"
}
lang_case "German as binary garbage" garbage 7
awk 'BEGIN { srand(11); for (i = 0; i < 200000; i++) printf "%c", int(rand() * 256) }' >"$folder/app/Langs/de.txt"
run_case "German language file of binary garbage" root state

lang_case "German header, then garbage" garbage-body 7
{ printf '1000=Deutsch\n1001=7\n'; awk 'BEGIN { srand(12); for (i = 0; i < 200000; i++) printf "%c", int(rand() * 256) }'; } \
    >"$folder/app/Langs/de.txt"
run_case "German language file with garbage texts" root state

lang_case "huge" huge 7
{ printf '1000=Deutsch\n1001=7\n'; yes '0002=Bearbeiten' | head -c $((8 * 1024 * 1024)); } >"$folder/app/Langs/de.txt"
run_case "German language file of 8 MB" root state

lang_case "no identifier" noid 7
grep -v '^1001=' "$(dirname "$program")/Langs/de.txt" >"$folder/app/Langs/de.txt"
run_case "German language file without identifier" root state

lang_case "English garbage" en-garbage 9
awk 'BEGIN { srand(13); for (i = 0; i < 100000; i++) printf "%c", int(rand() * 256) }' >"$folder/app/Langs/en.txt"
run_case "English language file of binary garbage" root state

lang_case "long lines" longlines 7
{ printf '1000=Deutsch\n1001=7\n0002='; head -c $((900 * 1024)) /dev/zero | tr '\0' 'x'; printf '\n'; } >"$folder/app/Langs/de.txt"
run_case "German language file with one very long line" root state

lang_case "none" none 7
rm -f "$folder/app/Langs/"*.txt
run_case "no language files at all" root state

# ----- Command frames on the bus -----
frame() { # message version marker1 marker2, as bytes
    printf 'LSC'
    printf "\\$(printf '%03o' "$2")"
    local v
    for v in "$1" "$3" "$4"; do
        printf "\\$(printf '%03o' $((v & 255)))\\$(printf '%03o' $(((v >> 8) & 255)))\\$(printf '%03o' $(((v >> 16) & 255)))\\$(printf '%03o' $(((v >> 24) & 255)))"
    done
}
m1=$((0x4C61704D)) m2=$((0x53777463))
folder=$(new_folder bus)
{ bom; printf '[Main]\r\nIsClear=1\r\nIsStopped=1\r\nLapsCount=0\r\n'; } >"$folder/app/Data.ini"
start_program "$folder" root 'wait/100000'
socket=""
for _ in $(seq 300); do
    socket=$(find "$folder/bus" -type s | head -1)
    [ -n "$socket" ] && windows | grep -q '^main' && break
    sleep 0.1
done
check "bus: the program listens ($socket)" "$([ -n "$socket" ]; echo $?)"
send() { # name, then the bytes on standard input
    local out
    out=$("$bus_client" "$socket" 2>&1)
    check "bus: $1 is taken without harm ($(echo "$out" | tr '\n' ' '))" "$([ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; echo $?)"
}
if [ -n "$socket" ]; then
    awk 'BEGIN { srand(5); for (i = 0; i < 4096; i++) printf "%c", int(rand() * 256) }' | send "garbage"
    frame 1385 1 "$m1" "$m2" | head -c 10 | send "a frame cut short"
    head -c $((2 * 1024 * 1024)) /dev/zero | tr '\0' 'L' | send "2 MiB of bytes"
    frame 9999 1 "$m1" "$m2" | send "an unknown message number"
    frame 1385 2 "$m1" "$m2" | send "another version"
    frame 1385 1 1 2 | send "wrong markers"
    frame -1 1 "$m1" "$m2" | send "message -1"
    : | send "nothing at all"
    sleep 1
    check "bus: none of them started the stopwatch (IsClear=$(value_of IsClear "$folder/app/Data.ini"))" \
        "$([ "$(value_of IsClear "$folder/app/Data.ini")" = 1 ]; echo $?)"
    # Garbage, then a valid Start on the same connection: the Start is found and run.
    { printf 'xyzLSC'; frame 1385 1 "$m1" "$m2"; } | send "garbage followed by Start"
    for _ in $(seq 100); do [ "$(value_of IsStopped "$folder/app/Data.ini")" = 0 ] && break; sleep 0.1; done
    check "bus: the Start after garbage is run (IsStopped=$(value_of IsStopped "$folder/app/Data.ini"))" \
        "$([ "$(value_of IsStopped "$folder/app/Data.ini")" = 0 ]; echo $?)"
    frame 1426 1 "$m1" "$m2" | "$bus_client" "$socket" >/dev/null 2>&1
    watch_program 30
    check "bus: the program ends on Exit with code 0 (got $status)" "$([ "$status" = 0 ]; echo $?)"
    no_crash_report "$folder"
    check "bus: no crash or sanitizer report" $?
fi

[ "$failures" = 0 ] && echo "all checks passed" || echo "$failures checks FAILED"
[ "$failures" = 0 ]
