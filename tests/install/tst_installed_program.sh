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

# shellcheck source-path=SCRIPTDIR
# shellcheck source=../support/program_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_driver.sh"
need_xdotool
driver_start
# Qt's programs here, the helpers too, keep their runtime files in the test's own folder.
own_runtime_dir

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

first_window=""
find_first_window() {
    first_window="$(program_windows | head -1)"
    [ -n "$first_window" ]
}
is_client() { xdotool getwindowname "$1" 2>/dev/null | grep -q "$CLIENT_TITLE"; }

start_installed() {
    start_program --in "$work/elsewhere" env PATH="$prefix/bin:$PATH" \
        XDG_DATA_HOME="$work/home-data" XDG_DATA_DIRS="$work/system-data" "${command_line[@]}"
    wait_for "the installed program showed no window" find_first_window
}

# Shows the console with "Открыть" once the client window is up; returns once its gauges are
# drawn (the lamp of "Виброметр 0" is green then, whatever picture is under them).
show_console() {
    wait_for "the client window did not show" find_client
    open_console "$window"
    gauges_drawn() {
        grep -qw green <<<"$(picture_of "$console" "$work/console.png" "$LAMP_VIBROMETER0")"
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

# With the installed picture: the first window is the client window, not a box.
start_installed
is_client "$first_window" ||
    fail "a window came before the client window: \"$(xdotool getwindowname "$first_window")\""
show_console
[ "$(count_program_windows)" -eq 2 ] ||
    fail "other windows beside the client and the console: $(count_program_windows) shown"
compare_image1
image1_shows_picture ||
    fail "the console does not show the installed picture (median, % close: $found)"
stop_program
echo "with the picture: the console shows it (median difference, % within $TOLERANCE: $found)"

# Without it: the loader's box comes first; answered, it does not come back.
rm "$picture"
start_installed
box="$first_window"
! is_client "$box" || fail "no message box for the missing picture: the client window came first"
box_title="$(xdotool getwindowname "$box")"
answer_box "$box"
box_closed() { ! program_windows | grep -qx "$box"; }
wait_for "the box did not close on Enter" box_closed
show_console
[ "$(count_program_windows)" -eq 2 ] ||
    fail "more than the client and the console after the box: $(count_program_windows) shown"
compare_image1
! image1_shows_picture ||
    fail "the console shows a picture that was removed (median, % close: $found)"
stop_program
echo "without the picture: the box \"$box_title\" once, an empty picture" \
    "(median difference, % within $TOLERANCE: $found)"
echo "PASS: the installed program shows the installed picture, and tells when it is missing"
