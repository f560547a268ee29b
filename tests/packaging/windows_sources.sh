#!/bin/bash
# The Windows build's sources, compiled for Windows as far as can be done here: the MinGW-w64 cross
# compiler checks every C++ source of the program as a Windows build picks them (a seam's
# <Name>Windows.cpp instead of its <Name>Xdg.cpp or <Name>Qt.cpp) against this system's Qt headers
# with Q_OS_WIN in force (syntax and types only: no Qt for Windows is here to link against), with
# warnings as errors in the Windows sides; and windres compiles the generated version resource,
# whose block 040904E4 then holds the two version strings. Skipped when no cross tools are installed.
# Usage: windows_sources.sh SOURCE_DIR BUILD_DIR QT_INCLUDE_DIR [--dir=FOLDER] SOURCES...
source_dir=$1
build=$2
qt=$3
shift 3
work=$(mktemp -d)
# shellcheck source=packaging_helpers.sh
source "$(dirname "$0")/packaging_helpers.sh"

cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++)
windres=$(command -v x86_64-w64-mingw32-windres)
if [ -z "$cxx" ] || [ -z "$windres" ]; then
    echo "SKIP: the MinGW-w64 cross compiler is not installed (Debian: g++-mingw-w64-x86-64-posix)"
    exit 77
fi

# The sources a Windows build compiles.
: >"$work/sources"
dir=$source_dir
for f in "$@"; do
    case $f in
        --dir=*) dir=${f#--dir=}; continue ;; # the folder that the next relative names are in
        /*) ;;
        *) f="$dir/$f" ;;
    esac
    [[ $f == *.cpp && $f == "$source_dir"/* && $f != "$build"/* ]] || continue
    base=${f%.cpp}
    for side in Xdg Qt; do
        if [[ $base == *$side ]] && [ -f "${base%"$side"}Windows.cpp" ]; then
            f=${base%"$side"}Windows.cpp
        fi
    done
    echo "$f" >>"$work/sources"
done
sort -u "$work/sources" -o "$work/sources"
windows_sides=$(grep -c 'Windows\.cpp$' "$work/sources")
check "the Windows build takes $windows_sides Windows side(s) of the seams" "$([ "$windows_sides" -ge 2 ]; echo $?)"
check "and none of the other sides" "$(! grep -qE '(Xdg|WindowFrontQt)\.cpp$' "$work/sources"; echo $?)"

includes=(-I"$source_dir")
# The moc output of each library, in the build folder of its source folder.
while read -r d; do includes+=(-I"$d"); done < <(find "$build" -maxdepth 4 -type d -path '*_autogen/include' -not -path "$build/tests/*" | sort)
for m in "" QtCore QtGui QtWidgets QtNetwork QtMultimedia QtSvg; do includes+=(-isystem "$qt/$m"); done
flags=(-std=c++20 -fsyntax-only -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_FOREACH
       -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align)
# One compiler run per source, a few at once: compile.sh FILE LOG.
{
    printf 'command=('
    printf '%q ' "$cxx" "${flags[@]}" "${includes[@]}"
    echo ')'
    cat <<'END'
extra=()
[[ $1 == *Windows.cpp ]] && extra=(-Werror)
"${command[@]}" "${extra[@]}" "$1" >"$2" 2>&1 || { cat "$2"; echo "FAILED: $1 does not compile for Windows"; exit 1; }
END
} >"$work/compile.sh"
n=0
while read -r f; do
    n=$((n + 1))
    printf '%s\0%s\0' "$f" "$work/compile-$n.log"
done <"$work/sources" | xargs -0 -n 2 -P 6 bash "$work/compile.sh"
failed=$?
check "every source compiles for Windows ($(wc -l <"$work/sources") files)" "$([ $failed -eq 0 ]; echo $?)"

rc="$build/app/lapsmith.rc"
if "$windres" "$rc" -O coff -o "$work/lapsmith.res.o" 2>"$work/windres.log"; then
    check "windres compiles the version resource" 0
    # The resource's strings are UTF-16LE; as UTF-8 text they read as the strings themselves.
    x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$work/lapsmith.res.o" "$work/rsrc.bin" 2>/dev/null ||
        cp "$work/lapsmith.res.o" "$work/rsrc.bin"
    # Each key ends a run of text (after its length and type words); its value is the next one.
    iconv -f UTF-16LE -t UTF-8 -c <"$work/rsrc.bin" | tr '\0' '\n' | grep -v '^$' >"$work/strings.txt"
    value_of() { awk -v key="$1" 'found { print; exit } substr($0, length($0) - length(key) + 1) == key { found = 1 }' "$work/strings.txt"; }
    check "the compiled resource has the block 040904E4" "$(grep -q '040904E4$' "$work/strings.txt"; echo $?)"
    check "its FileVersion is 4.0.0.0 ($(value_of FileVersion))" "$([ "$(value_of FileVersion)" = 4.0.0.0 ]; echo $?)"
    check "its ProductVersion is 4.0 ($(value_of ProductVersion))" "$([ "$(value_of ProductVersion)" = 4.0 ]; echo $?)"
else
    cat "$work/windres.log"
    check "windres compiles the version resource" 1
fi
finish
