#!/usr/bin/env bash
# The installed program as its user starts it: this build installed into a temporary prefix,
# started from the menu's command line (the desktop entry's Exec, found on the PATH) on an X
# server of its own (Xvfb), with no picture beside it and empty XDG data folders. "Открыть"
# shows the console, whose picture must be the installed aircraft picture, with no message box
# on the way. Then once more with the installed picture removed: the loader's message box comes
# once, and the console shows its gauges on an empty picture.
#
#   tst_installed_program.sh CMAKE BUILD-DIR BUILT-IN-PICTURE WINDOW-SHOT PICTURE-DIFF
#
# BUILT-IN-PICTURE is where the program would look for its picture in the data folder compiled
# into it; a picture there would hide a missing installed one, so the test refuses to run then.
set -euo pipefail

if [ $# -ne 5 ]; then
    echo "usage: tst_installed_program.sh CMAKE BUILD-DIR BUILT-IN-PICTURE WINDOW-SHOT" \
        "PICTURE-DIFF" >&2
    exit 2
fi
CMAKE="$1"
BUILD="$2"
BUILT_IN_PICTURE="$3"
SHOT="$4"
DIFF="$5"

# Run through tests/support/on_own_display.sh, which gives it an X server of its own and skips
# where Xvfb is missing; xdotool is this test's own need.
if ! command -v xdotool >/dev/null; then
    echo "SKIPPED: xdotool is not installed here (./run setup installs it)"
    exit 77
fi

work="$(mktemp -d)"
app_pid=""
cleanup() {
    if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
# Qt's programs here, the helpers too, keep their runtime files in the test's own folder.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Settings of its own too: the user's stored ones neither steer the program nor get written.
export XDG_CONFIG_HOME="$work/config"
unset WINGLOAD_RECORD

fail() {
    echo "FAIL: $*"
    echo "--- program output"
    cat "$work/app.log" 2>/dev/null || true
    exit 1
}

# Waits until the command succeeds; the limit only keeps a hang from lasting (the sanitizer
# build is slow, so it is generous).
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"

CLIENT_TITLE='^ОТЛАДКА клиента консоли'
CONSOLE_TITLE='^  Консоль для наблюдения'
# "Открыть" in the client window (its centre), and the console's Image1 in the console window.
BUTTON_OPEN=(422 161)
IMAGE1_AT="16,106"
# The lamp of "Виброметр 0", near its gauge's top left in Image1: green once the gauges are
# drawn, whatever picture is under them.
LAMP_VIBROMETER0="$((16 + 285)),$((106 + 26)),24,24"
# How closely Image1 must show the picture: the median difference of a pixel (the largest of
# its colour differences) and the share of pixels within JPEG's tolerance. The installed
# picture shown under its gauges measured a median of 0 with 94% of the pixels within 8; the
# empty picture a median of 22 with none within 8.
TOLERANCE=8
MATCH_MEDIAN_AT_MOST=6
MATCH_CLOSE_AT_LEAST=60

prefix="$work/prefix"
"$CMAKE" --install "$BUILD" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$work/install.log")"
picture="$prefix/share/wingload/PICTUREs/destroyer01.jpg"
[ -f "$picture" ] || fail "no picture installed at $picture"
[ ! -e "$prefix/bin/PICTUREs" ] || fail "a picture folder was installed beside the program"
[ ! -e "$BUILT_IN_PICTURE" ] ||
    fail "$BUILT_IN_PICTURE holds a picture: the program would find it, not the one installed here"
cp "$picture" "$work/picture.jpg"

# The menu starts the desktop entry's command, found on the PATH.
exec_line="$(sed -n 's/^Exec=//p' "$prefix/share/applications/wingload.desktop" | head -1)"
read -r -a command_line <<<"$exec_line"
[ "${#command_line[@]}" -ge 1 ] || fail "the desktop entry has no Exec line"

# Nothing outside the installed tree offers a picture: the XDG data folders are empty ones.
mkdir -p "$work/home-data" "$work/system-data" "$work/elsewhere"

windows_of_program() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
count_windows() { windows_of_program | wc -l; }
first_window=""
find_first_window() {
    first_window="$(windows_of_program | head -1)"
    [ -n "$first_window" ]
}
client=""
find_client() {
    client="$(xdotool search --onlyvisible --name "$CLIENT_TITLE" 2>/dev/null | head -1)"
    [ -n "$client" ]
}
console=""
find_console() {
    console="$(xdotool search --onlyvisible --name "$CONSOLE_TITLE" 2>/dev/null | head -1)"
    [ -n "$console" ]
}
is_client() { xdotool getwindowname "$1" 2>/dev/null | grep -q "$CLIENT_TITLE"; }

start_program() {
    (cd "$work/elsewhere" &&
        exec env PATH="$prefix/bin:$PATH" XDG_DATA_HOME="$work/home-data" \
            XDG_DATA_DIRS="$work/system-data" QT_QPA_PLATFORM=xcb "${command_line[@]}") \
        >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_for "the installed program showed no window" find_first_window
}

# Shows the console with "Открыть" once the client window is up, the two side by side (Xvfb
# has no window manager to place them); returns once its gauges are drawn.
open_console() {
    wait_for "the client window did not show" find_client
    xdotool windowmove "$client" 0 0
    xdotool mousemove --window "$client" "${BUTTON_OPEN[@]}" click 1
    wait_for "\"Открыть\" showed no console" find_console
    xdotool windowmove "$console" 760 0
    gauges_drawn() {
        grep -qw green <<<"$("$SHOT" "$console" "$work/console.png" "$LAMP_VIBROMETER0")"
    }
    wait_for "the console's gauges were not drawn" gauges_drawn
}

# Sets found to "MEDIAN CLOSE" for Image1 in the last picture of the console against the
# installed picture.
found=""
compare_image1() {
    found="$("$DIFF" "$work/console.png" "$IMAGE1_AT" "$work/picture.jpg" "$TOLERANCE")" ||
        fail "could not compare the console's picture"
    [[ "$found" =~ ^[0-9]+\ [0-9]+$ ]] || fail "picture_diff said \"$found\""
}
image1_shows_picture() {
    local median close
    read -r median close <<<"$found"
    [ "$median" -le "$MATCH_MEDIAN_AT_MOST" ] && [ "$close" -ge "$MATCH_CLOSE_AT_LEAST" ]
}

stop_program() {
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

# With the installed picture: the first window is the client window, not a box.
start_program
is_client "$first_window" ||
    fail "a window came before the client window: \"$(xdotool getwindowname "$first_window")\""
open_console
[ "$(count_windows)" -eq 2 ] ||
    fail "other windows beside the client and the console: $(count_windows) shown"
compare_image1
image1_shows_picture ||
    fail "the console does not show the installed picture (median, % close: $found)"
stop_program
echo "with the picture: the console shows it (median difference, % within $TOLERANCE: $found)"

# Without it: the loader's box comes first; answered, it does not come back.
rm "$picture"
start_program
box="$first_window"
! is_client "$box" || fail "no message box for the missing picture: the client window came first"
box_title="$(xdotool getwindowname "$box")"
xdotool mousemove --window "$box" 10 10 key Return
box_closed() { ! windows_of_program | grep -qx "$box"; }
wait_for "the box did not close on Enter" box_closed
open_console
[ "$(count_windows)" -eq 2 ] ||
    fail "more than the client and the console after the box: $(count_windows) shown"
compare_image1
! image1_shows_picture ||
    fail "the console shows a picture that was removed (median, % close: $found)"
stop_program
echo "without the picture: the box \"$box_title\" once, an empty picture" \
    "(median difference, % within $TOLERANCE: $found)"
echo "PASS: the installed program shows the installed picture, and tells when it is missing"
