# Sourced by the Wayland tests after program_helpers.sh (which sets up $work, pids and wait_for):
# start_weston starts a headless weston of the test's own, its socket in $work/run, and exports
# what a Qt program needs to show its windows there. It exits the test with 77 (skipped) when
# weston or Qt's Wayland platform plugin is missing, and with 1 when weston does not come up.
# shellcheck shell=bash
start_weston() {
    if ! command -v weston >/dev/null; then
        echo "SKIP: weston is not installed (Debian package weston)"
        exit 77
    fi
    local plugins
    plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
    if ! ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1; then
        echo "SKIP: the Qt Wayland platform plugin is not installed (Debian package qt6-wayland)"
        exit 77
    fi
    mkdir -p "$work/run"
    chmod 700 "$work/run"
    export XDG_RUNTIME_DIR="$work/run"
    weston_socket=lapsmith-$$
    unset DISPLAY
    # --debug lets weston-screenshooter take pictures; pixman draws without a GPU.
    weston --backend=headless-backend.so --socket="$weston_socket" --idle-time=0 --use-pixman \
        --width=1024 --height=768 --debug --log="$work/weston.log" >"$work/weston.out" 2>&1 &
    weston_pid=$!
    pids+=("$weston_pid")
    if ! wait_for weston_up; then
        echo "FAILED: weston did not come up"
        cat "$work/weston.out" "$work/weston.log"
        exit 1
    fi
    export WAYLAND_DISPLAY=$weston_socket QT_QPA_PLATFORM=wayland
}
weston_up() { kill -0 "$weston_pid" 2>/dev/null && [ -S "$work/run/$weston_socket" ]; }
