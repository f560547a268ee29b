#!/bin/bash
# The layer check on a small tree with three includes that run the wrong way: it fails and names
# each by file, line and the two layers, and passes the includes that run down. The same check
# on the real sources passes.
# Usage: layer_check.sh PYTHON CHECK_SCRIPT SOURCE_DIR
python=$1
check_script=$2
source_dir=$3
fixture=$(dirname "$0")/wrongway
status=0
expect() { if [ "$2" = 0 ]; then echo "ok: $1"; else echo "FAILED: $1"; status=1; fi; }

"$python" "$check_script" "$fixture" 2>"${TMPDIR:-/tmp}/layer_check.$$"
rc=$?
out=$(cat "${TMPDIR:-/tmp}/layer_check.$$"); rm -f "${TMPDIR:-/tmp}/layer_check.$$"
echo "$out"
expect "the wrong-way tree fails the check" "$([ $rc -eq 1 ]; echo $?)"
expect "common including stopwatch is named with its line and both layers" \
    "$(grep -qxF 'layer check: common/Text.h:3: includes "stopwatch/Stopwatch.h": layer common may not use layer stopwatch, which is above it (common may use: no other folder)' <<<"$out"; echo $?)"
expect "ui/help including ui/main is named" \
    "$(grep -qF 'layer check: ui/help/Help.cpp:3: includes "ui/main/Window.h": layer ui/help may not use layer ui/main, which is above it' <<<"$out"; echo $?)"
expect "settings including i18n, beside it, is named as outside what it may use" \
    "$(grep -qF 'layer check: settings/Store.cpp:2: includes "i18n/Catalog.h": layer settings may not use layer i18n, which is outside what it may use (settings may use: common)' <<<"$out"; echo $?)"
expect "exactly those three includes are faults" "$([ "$(grep -c ': includes ' <<<"$out")" -eq 3 ]; echo $?)"
expect "the count is given" "$(grep -qF '3 include(s) run the wrong way' <<<"$out"; echo $?)"

"$python" "$check_script" "$source_dir"
expect "the program's own sources pass the check" "$([ $? -eq 0 ]; echo $?)"
exit $status
