# Shared by the scripts that drive the real program here: sourced, not run. The script sets
# $work (its own folder) before sourcing; every process it starts goes into pids.
# shellcheck shell=bash
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
passes=0
check() {
    if [ "$2" = 0 ]; then passes=$((passes + 1)); echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}
# wait_for COMMAND...: true once the command succeeds, polling for up to 60 s.
wait_for() {
    local _
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
sockets() { find "$work/bus" -type s 2>/dev/null | wc -l; }
has_sockets() { [ "$(sockets)" -eq "$1" ]; }
ended() { ! kill -0 "$1" 2>/dev/null; }
