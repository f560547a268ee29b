# Shared by the packaging tests: sourced, not run. The test sets $work (its own temporary folder)
# before sourcing; the folder goes when the test ends.
# shellcheck shell=bash
trap 'rm -rf "$work"' EXIT

failures=0
check() {
    if [ "$2" = 0 ]; then echo "ok: $1"; else failures=$((failures + 1)); echo "FAILED: $1"; fi
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all checks passed"
}

# run_program PROGRAM LOG: starts the program offscreen with its own instance folder and autostart
# folder, from a working folder of its own (so that a file written to the working folder instead of
# the program's shows), with LANG=$lang; the script records a lap and exits. Under strace when
# $trace names a file, to see which files the program opens.
run_program() {
    local program=$1 log=$2
    mkdir -p "$work/cwd" "$work/bus" "$work/config"
    chmod 700 "$work/bus"
    local tracer=() asan=${ASAN_OPTIONS:-}
    if [ -n "${trace:-}" ]; then
        tracer=(strace -f -qq -e trace=openat -o "$trace")
        # The leak checker of the address sanitizer build cannot run under a tracer.
        asan="${asan:+$asan:}detect_leaks=0"
    fi
    (cd "$work/cwd" && env -u LC_ALL -u LC_MESSAGES -u LANGUAGE QT_QPA_PLATFORM=offscreen LANG="${lang:-C.UTF-8}" \
        XDG_CONFIG_HOME="$work/config" LAPSMITH_INSTANCE_DIR="$work/bus" ASAN_OPTIONS="$asan" \
        LAPSMITH_SCRIPT='actStart;actLap;wait/1500;actExit' \
        timeout 120 "${tracer[@]}" "$program" >"$log" 2>&1)
}

# The value of KEY in an INI file written with CR LF line ends.
ini_value() {
    tr -d '\r' <"$1" | sed -n "s/^$2=//p" | head -n 1
}

# Whether the trace shows FILE opened successfully.
opened() {
    grep -F "\"$2\"" "$1" | grep -qv '= -1'
}

# Skips the test (ctest's SKIP_RETURN_CODE) unless strace can trace here.
require_strace() {
    if ! command -v strace >/dev/null; then
        echo "SKIP: strace is not installed"
        exit 77
    fi
    if ! strace -f -qq -o /dev/null true 2>/dev/null; then
        echo "SKIP: strace may not trace processes here"
        exit 77
    fi
}
