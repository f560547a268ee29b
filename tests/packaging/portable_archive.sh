#!/bin/bash
# The portable archive, as a user gets it: cpack makes it, it is unpacked into a folder of its own
# and the program is started from there. It finds its languages in Langs/ beside it and keeps
# Data.ini there too, not in the folder it was started from.
# Usage: portable_archive.sh BUILD_DIR CPACK
build=$1
cpack=$2
work=$(mktemp -d)
# shellcheck source=packaging_helpers.sh
source "$(dirname "$0")/packaging_helpers.sh"
require_strace

if ! (cd "$work" && "$cpack" --config "$build/CPackConfig.cmake" -G TGZ -B "$work/packages" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    echo "FAILED: cpack"
    exit 1
fi
archives=("$work"/packages/Lapsmith-*.tar.gz)
check "cpack made one archive (${archives[*]##*/})" "$([ ${#archives[@]} -eq 1 ] && [ -f "${archives[0]}" ]; echo $?)"
mkdir -p "$work/unpacked"
tar -xzf "${archives[0]}" -C "$work/unpacked"
top=$(basename "${archives[0]}" .tar.gz)
dir="$work/unpacked/$top"
check "the archive's one top folder is $top" "$([ "$(ls "$work/unpacked")" = "$top" ]; echo $?)"
check "the program is at the top" "$([ -x "$dir/lapsmith" ] && [ -f "$dir/lapsmith" ]; echo $?)"
check "Langs/ is beside it" "$([ -f "$dir/Langs/en.txt" ] && [ -f "$dir/Langs/fr.txt" ]; echo $?)"
check "README is beside it" "$([ -s "$dir/README" ]; echo $?)"
check "no Data.ini comes with it" "$([ ! -e "$dir/Data.ini" ]; echo $?)"

# French by the user's language: the program takes the system's language at its first start.
lang=fr_FR.UTF-8
trace="$work/trace"
run_program "$dir/lapsmith" "$work/program.log"
status=$?
check "the program ran the script and exited by itself (status $status)" "$([ $status -eq 0 ]; echo $?)"
[ $status -eq 0 ] || cat "$work/program.log"
check "Data.ini appeared beside the program" "$([ -f "$dir/Data.ini" ]; echo $?)"
check "and not in the working folder" "$([ -z "$(ls -A "$work/cwd")" ]; echo $?)"
check "Data.ini holds the lap (LapsCount=$(ini_value "$dir/Data.ini" LapsCount))" \
    "$([ "$(ini_value "$dir/Data.ini" LapsCount)" = 1 ] && [ -n "$(ini_value "$dir/Data.ini" Lap0)" ]; echo $?)"
check "the stopwatch was left running (IsStopped=0)" "$([ "$(ini_value "$dir/Data.ini" IsStopped)" = 0 ]; echo $?)"
check "the program read the languages from the unpacked Langs/" "$(opened "$trace" "$dir/Langs/en.txt"; echo $?)"
check "the file of the user's language among them" "$(opened "$trace" "$dir/Langs/fr.txt"; echo $?)"
check "it looked for no language file anywhere else" \
    "$(! grep -E '"[^"]*/Langs/[^"]*"' "$trace" | grep -vqF "\"$dir/Langs/"; echo $?)"
finish
