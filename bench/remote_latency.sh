#!/usr/bin/env bash
# How long a lap from outside takes: "lapsmith --remote lap" until the running copy has taken it
# (the command returns once the copy has run it; the lap row is painted in the same pass of the
# copy's event loop), and until Data.ini's next save holds it; and the same for a D-Bus Lap call
# (gdbus, including its own start). Prints the medians over N runs (default 50), in ms.
# With DISPLAY set and bench/lapsmith_lapprobe built (beside the program in build/bench, or named
# by LAPSMITH_LAPPROBE), also until the lap is on screen: the X server's first redraw of the lap
# list after the command (20 runs each for --remote lap and for the D-Bus call).
# Needs DISPLAY (or runs offscreen), dbus-run-session and gdbus.
#   remote_latency.sh PROGRAM [N]
set -uo pipefail
program=$1
runs=${2:-50}
if [ -z "${LAPSMITH_PRIVATE_BUS:-}" ]; then
    LAPSMITH_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
work=$(mktemp -d)
mkdir -p "$work/app"
cp "$program" "$work/app/lapsmith"
export LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config"
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
"$work/app/lapsmith" >/dev/null 2>&1 &
app=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do "$work/app/lapsmith" --status >/dev/null 2>&1 && break; sleep 0.1; done
"$work/app/lapsmith" --remote start
now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }
laps=0
: >"$work/remote" ; : >"$work/save"; : >"$work/dbus"
for _ in $(seq "$runs"); do
    t0=$(now_ms)
    "$work/app/lapsmith" --remote lap
    t1=$(now_ms)
    laps=$((laps + 1))
    until grep -aq "^LapsCount=$laps"$'\r'"\?$" "$work/app/Data.ini" 2>/dev/null; do sleep 0.005; done
    t2=$(now_ms)
    echo $((t1 - t0)) >>"$work/remote"
    echo $((t2 - t0)) >>"$work/save"
    t0=$(now_ms)
    gdbus call --session -d org.orvanta.Lapsmith -o /org/orvanta/Lapsmith -m org.orvanta.Lapsmith.Stopwatch.Lap >/dev/null
    t1=$(now_ms)
    laps=$((laps + 1))
    echo $((t1 - t0)) >>"$work/dbus"
done
probe=${LAPSMITH_LAPPROBE:-$(dirname "$program")/bench/lapsmith_lapprobe}
if [ -n "${DISPLAY:-}" ] && [ -x "$probe" ] && command -v xdotool >/dev/null; then
    win=""
    for w in $(xdotool search --pid "$app" 2>/dev/null); do
        xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && { win=$w; break; }
    done
    height=$(xwininfo -id "$win" | awk '/Height:/ {print $2}')
    below=$((height - 260)) # the lap list; the running digits above it redraw all the time
    if "$probe" "$win" "$below" sleep 0.3 >/dev/null; then
        echo "the running window redraws below y=$below without a lap: no on-screen figure" >&2
    else
        : >"$work/screen_remote"; : >"$work/screen_dbus"
        for _ in $(seq 20); do
            "$probe" "$win" "$below" "$work/app/lapsmith" --remote lap | awk '{print $2}' >>"$work/screen_remote"
            "$probe" "$win" "$below" gdbus call --session -d org.orvanta.Lapsmith -o /org/orvanta/Lapsmith \
                -m org.orvanta.Lapsmith.Stopwatch.Lap | awk '{print $2}' >>"$work/screen_dbus"
        done
        echo "--remote lap, on screen (X redraw):       median $(median <"$work/screen_remote") ms"
        echo "D-Bus Lap (gdbus), on screen (X redraw):  median $(median <"$work/screen_dbus") ms"
    fi
fi
echo "--remote lap, taken by the running copy: median $(median <"$work/remote") ms"
echo "--remote lap, in Data.ini's next save:    median $(median <"$work/save") ms"
echo "D-Bus Lap (gdbus), taken:                 median $(median <"$work/dbus") ms"
