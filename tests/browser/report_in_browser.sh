#!/usr/bin/env bash
# Prints through the real program and opens the report in a real browser: F2, three laps, F3 and
# Ctrl+P write lapsmith.htm into the documents folder, on a fresh account that has no documents
# folder yet (the program makes it); headless Chromium then renders it to a picture and dumps its
# DOM, which must hold the title, the two paragraphs and the lap table with lap 1 at the top.
#
# report_in_browser.sh <program> [<folder for the screenshot>]
# The screenshot stays in that folder (default: the temp folder's parent) as report.png; with
# LAPSMITH_KEEP_SCREENSHOT set it is copied to that path as well.
set -uo pipefail
program=$1
keep_dir=${2:-${TMPDIR:-/tmp}}
laps=3

work=$(mktemp -d)
home="$work/home"
documents="$home/Documents"
# A fresh account: the home folder has no Documents folder yet.
mkdir -p "$work/app" "$home" "$work/config" "$work/bin"
cp "$program" "$work/app/lapsmith"

# The desktop's opener: only records what the program asked to open, so no browser window is left.
cat >"$work/bin/xdg-open" <<'EOF'
#!/bin/sh
printf '%s\n' "$*" >>"$(dirname "$0")/opened.log"
EOF
chmod +x "$work/bin/xdg-open"

app=""
# shellcheck disable=SC2317  # run by the trap
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    # Chromium's helpers, should any outlive it: only those on this run's own profile folders.
    local pid
    for pid in $(pgrep -f -- "--user-data-dir=$work/" 2>/dev/null); do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=../desktop.sh
source "$(dirname "${BASH_SOURCE[0]}")/../desktop.sh"
finish() {
    echo "$passes passed, $failures failed"
    [ "$failures" = 0 ]
    exit
}

# --- the program writes the report ---
HOME="$home" XDG_CONFIG_HOME="$work/config" BROWSER=true PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb \
    "$work/app/lapsmith" >"$work/out.log" 2>&1 &
app=$!
wait_for_window "$app"; check "the main window appears" $?
[ -n "$win" ] || { cat "$work/out.log"; finish; }

key F2
for _ in $(seq $laps); do
    sleep 0.4
    key F4
done
sleep 0.3
key F3
key ctrl+p
report="$documents/lapsmith.htm"
for _ in $(seq 50); do
    [ -s "$report" ] && break
    sleep 0.1
done
[ -s "$report" ]; check "Ctrl+P writes \$HOME/Documents/lapsmith.htm, making the folder" $?
[ "$(stat -c %a "$documents" 2>/dev/null)" = "$(printf '%o' $((0777 & ~$(umask))))" ]
check "the documents folder has the mode the user's umask gives ($(stat -c %a "$documents" 2>/dev/null))" $?
[ -s "$report" ] || { ls -la "$documents"; cat "$work/out.log"; finish; }
for _ in $(seq 30); do
    [ -s "$work/bin/opened.log" ] && break
    sleep 0.1
done
grep -q 'lapsmith\.htm' "$work/bin/opened.log" 2>/dev/null; check "the program asks the desktop to open the report" $?
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null
app=""

# --- the browser renders it ---
chromium_run() { # arguments after the common ones; a fresh profile every time
    local profile
    profile=$(mktemp -d "$work/profile.XXXXXX")
    local flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
        --disable-sync "--user-data-dir=$profile")
    [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
    HOME="$home" timeout 90 chromium "${flags[@]}" "$@" 2>>"$work/chromium.log"
}
url="file://$report"
png="$work/report.png"
chromium_run "--screenshot=$png" --window-size=800,600 "$url" >/dev/null
chromium_run --dump-dom "$url" >"$work/dom.html"

[ -s "$work/dom.html" ]; check "Chromium dumps the DOM" $?
grep -q '<title>Lapsmith 4\.0</title>' "$work/dom.html"; check "the title is Lapsmith 4.0" $?
grep -q '<h1> Lapsmith 4\.0</h1>' "$work/dom.html"; check "the heading shows the version" $?
grep -Eq '>Lap: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}</p>' "$work/dom.html"; check "the lap paragraph" $?
grep -Eq '>Stopwatch: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}</p>' "$work/dom.html" &&
    ! grep -q '>Stopwatch: 00:00:00\.00</p>' "$work/dom.html"
check "the stopwatch paragraph holds the total" $?

# The lap table: the table whose header cells have the style50 class. Prints its row count, the
# header texts, the lap numbers and whether every row holds two time texts with rising totals.
table=$(perl -0777 -ne '
    my ($t) = grep { /class="style50"/ } /<table\b[^>]*>(.*?)<\/table>/sg;
    exit 1 unless defined $t;
    my @rows = $t =~ /<tr\b[^>]*>(.*?)<\/tr>/sg;
    my @head = (shift(@rows) // "") =~ /<b>(.*?)<\/b>/sg;
    my @numbers;
    my ($times, $last) = (1, "");
    for my $row (@rows) {
        my @cells = $row =~ /<td\b[^>]*>(.*?)<\/td>/sg;
        push @numbers, $cells[0] // "?";
        my $ok = @cells == 3 && ($cells[1] // "") =~ /^\d\d:\d\d:\d\d\.\d\d$/
            && ($cells[2] // "") =~ /^\d\d:\d\d:\d\d\.\d\d$/ && $cells[2] ge $last;
        $times = 0 unless $ok;
        $last = $cells[2] // "";
    }
    print scalar(@rows) + 1, "|", join(",", @head), "|", join(" ", @numbers), "|", $times, "\n";
' "$work/dom.html")
check "the DOM holds the lap table" $?
IFS='|' read -r rows head numbers times <<<"$table"
[ "$rows" = $((laps + 1)) ]; check "the table has the header and one row per lap ($rows rows)" $?
[ "$head" = "Lap ,Time,Stopwatch" ]; check "the header reads Lap, Time, Stopwatch ($head)" $?
[ "$numbers" = "$(seq -s ' ' 1 $laps)" ]; check "the laps run 1 to $laps, oldest first ($numbers)" $?
[ "$times" = 1 ]; check "every row holds its lap time and a rising total" $?

[ -s "$png" ]; check "Chromium writes the screenshot" $?
if [ -s "$png" ]; then
    mkdir -p "$keep_dir"
    cp "$png" "$keep_dir/report.png"
    echo "screenshot: $keep_dir/report.png"
    if [ -n "${LAPSMITH_KEEP_SCREENSHOT:-}" ]; then
        cp "$png" "$LAPSMITH_KEEP_SCREENSHOT" && echo "screenshot copied to $LAPSMITH_KEEP_SCREENSHOT"
    fi
    size=$(identify -format '%wx%h' "$png" 2>/dev/null)
    [ "$size" = 800x600 ]; check "the screenshot is 800x600 ($size)" $?
    colours=$(identify -format '%k' "$png" 2>/dev/null || echo 0)
    [ "${colours:-0}" -gt 8 ]; check "the screenshot is not blank ($colours colours)" $?
    histogram=$(convert "$png" -format %c histogram:info:- 2>/dev/null)
    grep -qi '#6699CC' <<<"$histogram"; check "the footer bar is drawn in its blue" $?
    grep -qi '#ECE9D8' <<<"$histogram"; check "the header cells are drawn in their colour" $?
fi
[ "$failures" = 0 ] || { echo "--- program"; cat "$work/out.log"; echo "--- chromium"; tail -20 "$work/chromium.log"; }
finish
