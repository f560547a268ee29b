#!/usr/bin/env bash
# The desktop entry's actions, installed, as a dock or launcher reads and runs them (GLib's
# GDesktopAppInfo, through python3-gi): Start/Stop, Lap and Reset, with translated names, each
# running the installed program with --remote; run against the installed program, they reach it.
#   desktop_actions.sh BUILD_DIR CMAKE
set -uo pipefail
build=$1
cmake=$2
work=$(mktemp -d)
# shellcheck source=../instances/program_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../instances/program_helpers.sh"
/usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0"); from gi.repository import Gio' 2>/dev/null ||
    { echo "SKIP: python3-gi is not installed"; exit 77; }
prefix="$work/pre fix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
entry="$prefix/share/applications/org.orvanta.Lapsmith.desktop"
export LAPSMITH_INSTANCE_DIR="$work/bus" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen
desktop-file-validate "$entry"; check "desktop-file-validate accepts the entry with its actions" $?

gio_entry() { # LANGUAGE, python lines with 'app'
    LANGUAGE=$1 LC_ALL=C.UTF-8 /usr/bin/python3 -c '
import sys, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
app = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
'"$2" "$entry"
}
[ "$(gio_entry C 'print(" ".join(app.list_actions()))')" = "StartStop Lap Reset" ]; check "the entry offers Start/Stop, Lap and Reset" $?
for lang_names in "C|Start/Stop;Lap;Reset" "de|Start/Stopp;Runde;Zurücksetzen" "fr|Démarrer/Arrêter;Tour;Réinitialiser" \
    "ja|スタート/ストップ;ラップ;リセット" "zh_CN|开始/停止;计次;重置" "ru|Старт/Стоп;Круг;Сброс"; do
    lang=${lang_names%%|*}
    names=$(gio_entry "$lang" 'print(";".join(app.get_action_name(a) for a in app.list_actions()))')
    [ "$names" = "${lang_names#*|}" ]; check "the actions' names in $lang: $names" $?
done
for action_word in StartStop:toggle Lap:lap Reset:reset; do
    line=$(sed -n "/^\[Desktop Action ${action_word%%:*}\]/,/^\[/p" "$entry" | sed -n 's/^Exec=//p')
    [ "$line" = "\"$prefix/bin/lapsmith\" --remote ${action_word#*:}" ]; check "${action_word%%:*} runs $line" $?
done

"$prefix/bin/lapsmith" >"$work/app.log" 2>&1 &
pids+=("$!")
wait_for has_sockets 1; check "the installed program runs" $?
sleep 0.5
launch() { gio_entry C "app.launch_action(\"$1\", None)"; }
launch StartStop
wait_for eval '[ "$("$prefix/bin/lapsmith" --status | cut -d" " -f1)" = running ]'; check "the Start/Stop action starts it" $?
launch Lap
wait_for eval '[ "$("$prefix/bin/lapsmith" --status | cut -d" " -f4)" = 1 ]'; check "the Lap action takes a lap" $?
launch StartStop
wait_for eval '[ "$("$prefix/bin/lapsmith" --status | cut -d" " -f1)" = stopped ]'; check "Start/Stop again stops it" $?
launch Reset
wait_for eval '[ "$("$prefix/bin/lapsmith" --status)" = "stopped 00:00:00.00 00:00:00.00 0" ]'; check "the Reset action clears it" $?
[ "$(sockets)" = 1 ]; check "no action started a copy of its own" $?

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
