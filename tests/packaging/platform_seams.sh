#!/bin/bash
# Each platform seam (run at log-in, bringing a window to the front) has one source file per system
# and CMake picks it by WIN32: a build for this system holds the XDG and Qt sides only, and the
# program calls none of the Windows functions of the other side.
# Usage: platform_seams.sh SETTINGS_LIBRARY COMMON_GUI_LIBRARY PROGRAM
core=$1
gui=$2
program=$3
work=$(mktemp -d)
# shellcheck source=packaging_helpers.sh
source "$(dirname "$0")/packaging_helpers.sh"

has_object() { ar t "$1" | grep -qx "$2\.o\(bj\)\?"; }
check "the settings library holds AutostartXdg.cpp" "$(has_object "$core" AutostartXdg.cpp; echo $?)"
check "and the shared Autostart.cpp" "$(has_object "$core" Autostart.cpp; echo $?)"
check "but not AutostartWindows.cpp" "$(! has_object "$core" AutostartWindows.cpp; echo $?)"
check "the common widgets library holds WindowFrontQt.cpp" "$(has_object "$gui" WindowFrontQt.cpp; echo $?)"
check "but not WindowFrontWindows.cpp" "$(! has_object "$gui" WindowFrontWindows.cpp; echo $?)"

nm -u "$program" >"$work/undefined.txt" 2>&1
check "nm lists what the program takes from other libraries" "$(grep -q 'QApplication' "$work/undefined.txt"; echo $?)"
for symbol in SetForegroundWindow GetForegroundWindow SystemParametersInfoW SendInput ShellExecuteW; do
    check "the program needs no $symbol" "$(! grep -qw "$symbol" "$work/undefined.txt"; echo $?)"
done
finish
