#!/usr/bin/env bash
# save_deadline.sh PROGRAM
#
# Laps taken faster than one a second must reach "Data.ini" while they keep coming: the real
# program takes a steady stream of laps (18, 100, 400 and 800 ms apart) and is killed with
# SIGKILL at a moment of the stream; afterwards the file must hold every lap taken up to 2 s
# before the kill, give or take one gap between laps and a margin for the save itself and a busy
# machine. When the laps were taken is read from the file itself: each lap is stored as its time
# since the stored start, and the kill's moment is known here, on the same clock (UTC).
set -uo pipefail

program=$1
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
work=$(mktemp -d)
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; fi
    rm -rf "$work"
}
trap cleanup EXIT

dir="$work/app"
mkdir -p "$dir" "$work/bus"
chmod 700 "$work/bus"
cp "$program" "$dir/lapsmith"
cp -r "$(dirname "$program")/Langs" "$dir/Langs"
ini="$dir/Data.ini"

failures=0
check() {
    if [ "$2" = 0 ]; then echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}
value_of() { LC_ALL=C sed -n "s/^$1=\\(.*\\)\\r\$/\\1/p" "$ini" 2>/dev/null | head -1; }
now_days() { awk -v t="$EPOCHREALTIME" 'BEGIN { printf "%.10f", t / 86400 + 25569 }'; }

margin=0.7 # seconds: the save's own time and a busy machine
for gap in 18 100 400 800; do
    for kill_after in 3.1 5.6; do
        rm -f "$ini" "$ini".??????
        # The Start is saved a second after it, before the laps begin; the laps then never stop.
        (cd "$dir" && exec env TZ=UTC LAPSMITH_INSTANCE_DIR="$work/bus" QT_QPA_PLATFORM=offscreen \
            LAPSMITH_SCRIPT="actStart;wait/1500;actLap*1000000/$gap" ./lapsmith) >/dev/null 2>"$work/stderr" &
        pid=$!
        started=0
        for _ in $(seq 300); do
            [ "$(value_of IsStopped)" = 0 ] && { started=1; break; }
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ "$started" != 1 ]; then
            check "$gap ms apart: the started stopwatch is saved within 30 s" 1
            tail -5 "$work/stderr"
            kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
            continue
        fi
        sleep "$kill_after"
        killed_at=$(now_days)
        kill -9 "$pid"
        wait "$pid" 2>/dev/null
        status=$?
        pid=""
        check "$gap ms apart: the program was running when killed (status $status)" "$([ "$status" = 137 ]; echo $?)"

        count=$(value_of LapsCount)
        start=$(value_of StartTime)
        last=0
        [ -n "$count" ] && [ "$count" -gt 0 ] && last=$(value_of "Lap$((count - 1))")
        read -r elapsed behind < <(awk -v k="$killed_at" -v s="$start" -v l="$last" \
            'BEGIN { printf "%.2f %.2f\n", (k - s) * 86400, (k - s - l) * 86400 }')
        allowed=$(awk -v g="$gap" -v m="$margin" 'BEGIN { printf "%.2f", 2 + g / 1000 + m }')
        check "$gap ms apart, killed ${kill_after} s into the stream: ${count:-no} laps stored, the last taken ${behind} s before the kill (at most $allowed s; ${elapsed} s since Start)" \
            "$(awk -v b="$behind" -v a="$allowed" -v c="${count:-0}" 'BEGIN { exit !(c > 0 && b <= a) }'; echo $?)"
        # The laps stored are whole and in order.
        ordered=$(LC_ALL=C awk -v n="${count:-0}" '{ sub(/\r$/, "") } /^Lap[0-9]+=/ {
                i = substr($0, 4, index($0, "=") - 4) + 0; v[i] = substr($0, index($0, "=") + 1) + 0 }
            END { for (i = 1; i < n; i++) if (!(i in v) || v[i] <= v[i - 1]) { print "lap " i; exit } print "ok" }' "$ini")
        check "$gap ms apart: the stored laps are whole and in order ($ordered)" "$([ "$ordered" = ok ]; echo $?)"
    done
done

[ "$failures" = 0 ] && echo "all checks passed" || echo "$failures checks FAILED"
[ "$failures" = 0 ]
