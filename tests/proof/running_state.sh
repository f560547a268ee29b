# Shared by the fault tests: sourced, not run.
# shellcheck shell=bash

# write_running_state FILE LAPS: a running stopwatch started a day ago with LAPS laps, as the
# program writes the file (UTF-8 with a byte-order mark, CR LF lines). Times are days; laps are
# days since the start.
write_running_state() {
    local now_days
    now_days=$(awk -v t="$EPOCHREALTIME" 'BEGIN { printf "%.8f", t / 86400 + 25569 }')
    awk -v n="$2" -v now="$now_days" 'BEGIN {
        printf "\357\273\277[Main]\r\n"
        printf "StartTime=%.8f\r\nStartTimeLap=%.8f\r\nStopTime=%.8f\r\n", now - 1, now - 0.5, now - 0.5
        printf "IsClear=0\r\nIsStopped=0\r\nLapsCount=%d\r\n", n
        for (i = 0; i < n; i++) printf "Lap%d=%.5f\r\n", i, (i + 1) * 0.00001
    }' >"$1"
}
