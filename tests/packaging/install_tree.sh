#!/bin/bash
# cmake --install into a DESTDIR with prefix /usr: exactly the files of install_files.txt (the
# program and its languages in lib/lapsmith, a relative link in bin, the desktop entry, the icon in
# each theme size, the AppStream data), each file what it says it is; the program started through
# the link finds its languages and keeps Data.ini in its own folder, lib/lapsmith.
# Usage: install_tree.sh BUILD_DIR CMAKE EXPECTED_FILE_LIST
build=$1
cmake=$2
expected=$3
work=$(mktemp -d)
# shellcheck source=packaging_helpers.sh
source "$(dirname "$0")/packaging_helpers.sh"

dest="$work/dest"
if ! DESTDIR="$dest" "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAILED: cmake --install"
    exit 1
fi
(cd "$dest" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort | while read -r f; do
    if [ -L "$f" ]; then echo "$f -> $(readlink "$f")"; else echo "$f"; fi
done) >"$work/files.txt"
if diff -u "$expected" "$work/files.txt"; then
    check "the installed files are those of $(basename "$expected")" 0
else
    check "the installed files are those of $(basename "$expected") (diff above: - expected, + installed)" 1
fi

check "the program is executable" "$([ -x "$dest/usr/lib/lapsmith/lapsmith" ]; echo $?)"
check "the link leads to it" "$([ "$dest/usr/bin/lapsmith" -ef "$dest/usr/lib/lapsmith/lapsmith" ]; echo $?)"

# Width and height from a PNG's header chunk, as "WxH"; nothing when it is no PNG.
png_size() {
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    echo "${w}x${h}"
}
for size in 16 22 24 32 48 64 128 256; do
    png="$dest/usr/share/icons/hicolor/${size}x${size}/apps/org.orvanta.Lapsmith.png"
    actual=$( [ -f "$png" ] && png_size "$png")
    check "the ${size}x${size} icon is a PNG of that size (${actual:-none})" "$([ "$actual" = "${size}x${size}" ]; echo $?)"
done
svg="$dest/usr/share/icons/hicolor/scalable/apps/org.orvanta.Lapsmith.svg"
check "the scalable icon is an SVG" "$(grep -q '<svg' "$svg" 2>/dev/null; echo $?)"

entry="$dest/usr/share/applications/org.orvanta.Lapsmith.desktop"
check "the desktop entry runs the program through bin and names the installed icon" \
    "$(grep -qx 'Exec=lapsmith' "$entry" && grep -qx 'Icon=org.orvanta.Lapsmith' "$entry"; echo $?)"
metainfo="$dest/usr/share/metainfo/org.orvanta.Lapsmith.metainfo.xml"
check "the AppStream data launches that desktop entry" \
    "$(grep -q '<launchable type="desktop-id">org.orvanta.Lapsmith.desktop</launchable>' "$metainfo"; echo $?)"
if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate accepts the installed entry" "$(desktop-file-validate "$entry" >&2; echo $?)"
fi
if command -v appstreamcli >/dev/null; then
    check "appstreamcli accepts the installed AppStream data" "$(appstreamcli validate --no-net "$metainfo" >&2; echo $?)"
fi

if command -v strace >/dev/null && strace -f -qq -o /dev/null true 2>/dev/null; then
    trace="$work/trace"
else
    echo "note: strace cannot trace here; the languages' folder is not checked"
fi
run_program "$dest/usr/bin/lapsmith" "$work/program.log"
status=$?
check "the program started through the link ran the script and exited (status $status)" "$([ $status -eq 0 ]; echo $?)"
[ $status -eq 0 ] || cat "$work/program.log"
check "Data.ini is kept beside the program file in lib/lapsmith" \
    "$([ "$(ini_value "$dest/usr/lib/lapsmith/Data.ini" LapsCount)" = 1 ]; echo $?)"
check "nothing was written to bin or the working folder" \
    "$([ "$(ls -A "$dest/usr/bin")" = lapsmith ] && [ -z "$(ls -A "$work/cwd")" ]; echo $?)"
if [ -n "${trace:-}" ]; then
    check "the program read its languages from lib/lapsmith/Langs" \
        "$(opened "$trace" "$dest/usr/lib/lapsmith/Langs/en.txt"; echo $?)"
fi
finish
