#!/usr/bin/env bash
# The program run as its user runs it: the real wingload on an X server of its own (Xvfb),
# driven through its windows with xdotool against a wingload-sim on a free port. Logs in with
# the password typed into the window, reads on the timer, opens the console with "Открыть",
# watches its gauges light their zones and its spectrum page fill, saves a spectrum through
# the scope's menu and the file dialog, disconnects and closes the window; the program must
# then exit with status 0, and the simulator's log must show the records it served.
#
#   tst_program.sh WINGLOAD WINGLOAD-SIM CLOSE-WINDOW WINDOW-SHOT
#
# With WL_SCREENSHOTS=DIR it also leaves pictures of both windows and of both console pages
# in DIR, as a new user sees them.
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: tst_program.sh WINGLOAD WINGLOAD-SIM CLOSE-WINDOW WINDOW-SHOT" >&2
    exit 2
fi
APP="$1"
SIM="$2"
CLOSE="$3"
SHOT="$4"

# Run through tests/support/on_own_display.sh, which gives it an X server of its own and skips
# where Xvfb is missing; xdotool is this test's own need.
if ! command -v xdotool >/dev/null; then
    echo "SKIPPED: xdotool is not installed here (./run setup installs it)"
    exit 77
fi

work="$(mktemp -d)"
# The program keeps its settings between runs: this run starts from the defaults and leaves
# the user's own settings alone.
export XDG_CONFIG_HOME="$work/config"
unset WINGLOAD_RECORD
sim_pid=""
app_pid=""
cleanup() {
    for pid in "$app_pid" "$sim_pid"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- simulator log"
    cat "$work/sim.log" 2>/dev/null || true
    echo "--- program output"
    cat "$work/app.log" 2>/dev/null || true
    exit 1
}

# Waits until the command succeeds. The limit only keeps a hang from lasting; the sanitizer
# build is slow, so it is generous.
# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/../support/wait_for.sh"

# The window's controls, at their designed places in the window (centre points).
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
}
EDIT_PASSWORD=(262 112)
BUTTON_CONNECT=(421 58)
BUTTON_DISCONNECT=(422 113)
BUTTON_OPEN=(422 161)
LIST_READ_MODE=(84 208)
EDIT_PERIOD=(192 208)
# The console's, in its window: the two page tabs, and the spectrum scope on its page.
TAB_SENSORS=(39 86)
TAB_SPECTRUM=(102 86)
SCOPE_INSIDE=(400 200)
SCOPE_AREA="20,110,790,290"
# Image1 lies at (16, 106) in the console window; each line gauge's lamp near its top left.
lamp_area() { echo "$((16 + $1)),$((106 + $2)),24,24"; }
LAMP_VIBROMETER0="$(lamp_area 285 26)"
LAMP_VIBROMETER2="$(lamp_area 346 142)"
GAUGE_VIBROMETER2=($((16 + 346 + 60)) $((106 + 142 + 10)))
RADIO_OSC_ON=(433 41)
RADIO_OSC_OFF=(513 41)
SCOPE_HARMONIC1=(82 208)
# The floating oscillograph's chart, at its first place (510, 115) in the window.
FLOATING_OSC_AREA="515,138,290,155"

shoot() { # window, picture name: a screenshot for the documentation when asked for
    if [ -n "${WL_SCREENSHOTS:-}" ]; then
        "$SHOT" "$1" "$WL_SCREENSHOTS/$2.png" >/dev/null || fail "could not take $2.png"
    fi
}

served() { grep -c ': REC1 ' "$work/sim.log" || true; }
in_sim_log() { grep -qF "$1" "$work/sim.log"; }
windows_of_program() { xdotool search --onlyvisible --pid "$window_pid" 2>/dev/null | wc -l; }
console=""
find_console() {
    console="$(xdotool search --onlyvisible --name '^  Консоль для наблюдения' 2>/dev/null | head -1)"
    [ -n "$console" ]
}
console_shown() { [ -n "$(xdotool search --onlyvisible --name '^  Консоль для наблюдения' 2>/dev/null)" ]; }

# A command line the program does not take ends it at once, before any window: status 2 for a
# port it refuses or a stray word, 1 for what Qt's parser refuses itself.
while read -r expected args; do
    status=0
    # shellcheck disable=SC2086 # each case is a list of words
    QT_QPA_PLATFORM=offscreen timeout 60 "$APP" $args >"$work/args.log" 2>&1 || status=$?
    [ "$status" -eq "$expected" ] ||
        fail "wingload $args: status $status, not $expected ($(cat "$work/args.log"))"
done <<'CASES'
2 --port 0
2 --port 65536
2 --port -1
2 --port 9099x
2 stray
1 --port
1 --colour red
CASES

user="$(id -un)"
password="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"

# The password reaches the simulator through its environment only.
WINGLOAD_SIM_PASSWORD="$password" "$SIM" --port 0 --user "$user" \
    >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
wait_for "the simulator did not report its port" grep -q '^PORT ' "$work/sim.out"
port="$(sed -n 's/^PORT //p' "$work/sim.out")"

QT_QPA_PLATFORM=xcb "$APP" --port "$port" >"$work/app.log" 2>&1 &
app_pid=$!
find_window() {
    window="$(xdotool search --onlyvisible --name '^ОТЛАДКА клиента консоли' 2>/dev/null | head -1)"
    [ -n "$window" ]
}
wait_for "the client window did not show" find_window
window_pid="$(xdotool getwindowpid "$window")"

# The user types the password and presses Connect; the port came with --port and the user
# name is the login name the window fills in itself.
click "${EDIT_PASSWORD[@]}"
xdotool type --delay 5 "$password"
click "${BUTTON_CONNECT[@]}"
wait_for "the login was not accepted" in_sim_log "login of \"$user\" accepted"
[ "$(served)" -eq 0 ] || fail "records were read before the user asked for any"

# Reading on the timer: open the list, and once it shows, take the next item.
click "${LIST_READ_MODE[@]}"
popup_open() { [ "$(windows_of_program)" -ge 2 ]; }
wait_for "the read-mode list did not open" popup_open
xdotool key Down Return
popup_closed() { [ "$(windows_of_program)" -eq 1 ]; }
wait_for "the read-mode list did not close" popup_closed
ten_served() { [ "$(served)" -ge 10 ]; }
wait_for "the timer did not read ten records" ten_served
shoot "$window" client

# "Открыть" shows the console; the two windows are put side by side (Xvfb has no window
# manager to do it).
xdotool windowmove "$window" 0 0
click "${BUTTON_OPEN[@]}"
wait_for "\"Открыть\" showed no console" find_console
[ "$(xdotool getwindowpid "$console")" = "$window_pid" ] || fail "the console is another program's"
xdotool windowmove "$console" 760 0
# Closing the console only hides it; "Открыть" shows it again.
"$CLOSE" "$console" || fail "could not ask the console to close"
console_hidden() { ! console_shown; }
wait_for "the console did not hide when closed" console_hidden
kill -0 "$app_pid" 2>/dev/null || fail "closing the console ended the program"
click "${BUTTON_OPEN[@]}"
# A window that was closed comes back as a new X window.
wait_for "\"Открыть\" did not show the console again" find_console
xdotool windowmove "$console" 760 0

# Fewer than 402 readings so far: the spectrum page has no spectrum yet.
[ "$(served)" -lt 300 ] || fail "too many readings before the console was looked at"
xdotool mousemove --window "$console" "${TAB_SPECTRUM[@]}" click 1
sleep 0.5
empty_scope="$("$SHOT" "$console" "$work/empty.png" "$SCOPE_AREA")"
[ -z "$empty_scope" ] || fail "the spectrum page shows bars before a window is full: $empty_scope"
xdotool mousemove --window "$console" "${TAB_SENSORS[@]}" click 1

# Polling at the fastest period; over one period of the simulator's signal the lamps of
# "Виброметр 0" (up to 7 of 10, yellow from 6) and "Виброметр 2" (up to 105 of 150, red from
# 90) take the colours of the zones the readings cross.
click "${EDIT_PERIOD[@]}"
xdotool key ctrl+a
xdotool type --delay 5 "20"
xdotool key Tab
before_lamps="$(served)"
lamps="$("$SHOT" "$console" "$work/lamps.png" --for 12 "$LAMP_VIBROMETER0" "$LAMP_VIBROMETER2")"
during_lamps=$(($(served) - before_lamps))
[ "$during_lamps" -ge 300 ] || fail "only $during_lamps readings in 12 s at the 20 ms period"
zero="$(sed -n 1p <<<"$lamps")"
two="$(sed -n 2p <<<"$lamps")"
for colour in green yellow; do
    grep -qw "$colour" <<<"$zero" || fail "the lamp of \"Виброметр 0\" was never $colour: $zero"
done
for colour in green yellow red; do
    grep -qw "$colour" <<<"$two" || fail "the lamp of \"Виброметр 2\" was never $colour: $two"
done
if [ -n "${WL_SCREENSHOTS:-}" ]; then
    # For the picture: a moment when "Виброметр 2" is in its red zone.
    for _ in $(seq 200); do
        lit="$("$SHOT" "$console" "$WL_SCREENSHOTS/console.png" "$LAMP_VIBROMETER2")"
        grep -qw red <<<"$lit" && break
    done
fi

# A click on the gauge of "Виброметр 2" selects it, "Включить" opens the floating
# oscillograph, and its curve takes the zone colours of that sensor's readings.
xdotool mousemove --window "$console" "${GAUGE_VIBROMETER2[@]}" click 1
xdotool mousemove --window "$console" "${RADIO_OSC_ON[@]}" click 1
curve="$("$SHOT" "$console" "$work/oscillograph.png" --for 10 "$FLOATING_OSC_AREA")"
for colour in green yellow red; do
    grep -qw "$colour" <<<"$curve" || fail "the oscillograph's curve was never $colour: $curve"
done
shoot "$console" console-oscillograph

# 402 readings after the selection the spectrum page shows the spectrum of its window.
xdotool mousemove --window "$console" "${TAB_SPECTRUM[@]}" click 1
scope_filled() { grep -qw green <<<"$("$SHOT" "$console" "$work/spectrum.png" "$SCOPE_AREA")"; }
wait_for "the spectrum page shows no spectrum after 402 readings" scope_filled
if [ -n "${WL_SCREENSHOTS:-}" ]; then
    # For the picture: the oscillograph closed, and harmonic 1 picked on the scope.
    xdotool mousemove --window "$console" "${RADIO_OSC_OFF[@]}" click 1
    xdotool mousemove --window "$console" "${SCOPE_HARMONIC1[@]}" click 1
    sleep 0.5
    shoot "$console" console-spectrum
fi

# The spectrum saved through the scope's popup menu ("Сохранить ..." and "Сохранить спектр как
# ...") and the file dialog: the header, the 101 harmonics of the window, the end, in the
# system's code page with CR LF.
xdotool mousemove --window "$console" "${SCOPE_INSIDE[@]}" click 3
menu_open() { [ "$(windows_of_program)" -ge 3 ]; }
wait_for "the scope's menu did not open" menu_open
xdotool key Down Down Down Right
sleep 0.3
xdotool key Return
dialog=""
dialog_open() {
    dialog="$(xdotool search --onlyvisible --pid "$window_pid" 2>/dev/null |
        grep -vx -e "$window" -e "$console" | head -1)"
    [ -n "$dialog" ]
}
wait_for "\"Сохранить спектр как ...\" opened no file dialog" dialog_open
sleep 0.5
xdotool type --delay 5 "$work/saved"
xdotool key Return
saved_file() { [ -s "$work/saved.txt" ]; }
wait_for "the spectrum file was not written" saved_file
dialog_closed() { ! dialog_open; }
wait_for "the file dialog did not close" dialog_closed
iconv -f CP1251 -t UTF-8 "$work/saved.txt" | tr -d '\r' >"$work/saved.utf8"
grep -c $'\r$' "$work/saved.txt" | grep -qx 109 || fail "the spectrum file's lines do not all end in CR LF"
[ "$(wc -l <"$work/saved.utf8")" -eq 109 ] || fail "the spectrum file has $(wc -l <"$work/saved.utf8") lines, not 109"
[ "$(sed -n 1p "$work/saved.utf8")" = "// СПЕКТР Ver 1.01." ] || fail "the spectrum file's first line: $(sed -n 1p "$work/saved.utf8")"
sed -n 2p "$work/saved.utf8" | grep -q '^// ФАЙЛ СОХРАНЕН : ' || fail "no date line in the spectrum file"
[ "$(sed -n 3,6p "$work/saved.utf8" | tr '\n' '|')" = "// XB 0|// XE 0|// Колонки :  Num,  Amp,  Phs(rad)|// |" ] ||
    fail "the spectrum file's header: $(sed -n 3,6p "$work/saved.utf8" | tr '\n' '|')"
[ "$(sed -n 108,109p "$work/saved.utf8" | tr '\n' '|')" = "// |// КОНЕЦ|" ] || fail "the spectrum file does not end as it should"
# Harmonic 1 of "Виброметр 2", 60 in the simulator's signal (rounded readings: to some 1e-6).
data_ok="$(sed -n 7,107p "$work/saved.utf8" | awk -F '\t' '
    NF != 3 || $1 + 0 != NR - 1 || length($2) != 21 || $2 !~ /^[0-9][.,][0-9]+E[-+][0-9]+$/ {
        bad = 1
    }
    { a = $2; sub(",", ".", a); amp[NR - 1] = a + 0 }
    END { d = amp[1] - 60; if (d < 0) d = -d; print (bad || d > 1e-4) ? "bad" : "good" }')"
[ "$data_ok" = good ] || fail "the spectrum file's data lines: $(sed -n 7,9p "$work/saved.utf8")"

xdotool mousemove --window "$console" "${TAB_SENSORS[@]}" click 1

# Closing while online is refused with an information box; the program goes on.
"$CLOSE" "$window" || fail "could not ask the window to close"
box_open() {
    box="$(xdotool search --onlyvisible --pid "$window_pid" 2>/dev/null |
        grep -vx -e "$window" -e "$console" | head -1)"
    [ -n "$box" ]
}
wait_for "closing while online showed no box" box_open
xdotool mousemove --window "$box" 10 10 key Return
box_closed() { ! box_open; }
wait_for "the box did not close on Enter" box_closed
kill -0 "$app_pid" 2>/dev/null || fail "the program ended when closed while online"
before_box_closed="$(served)"
still_reading() { [ "$(served)" -ge $((before_box_closed + 2)) ]; }
wait_for "the timer stopped reading after the box" still_reading

click "${BUTTON_DISCONNECT[@]}"
wait_for "the program did not disconnect" in_sim_log "DCN, closing"

"$CLOSE" "$window" || fail "could not ask the window to close"
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
wait_for "the program did not exit when its window was closed" exited
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "the program exited with status $status"

grep -q 'request SRV:GET:REC1' "$work/sim.log" || fail "no GET request reached the simulator"
if grep -qF "$password" "$work/sim.log" "$work/app.log"; then
    fail "the password shows in a log"
fi
echo "PASS: logged in on port $port, console shown, $(served) records read on the timer," \
    "disconnected, exit 0"
