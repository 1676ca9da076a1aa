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

# shellcheck source-path=SCRIPTDIR
# shellcheck source=../support/program_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_driver.sh"
need_xdotool
driver_start

shoot() { # window, picture name: a screenshot for the documentation when asked for
    if [ -n "${WL_SCREENSHOTS:-}" ]; then
        picture_of "$1" "$WL_SCREENSHOTS/$2.png" >/dev/null || fail "could not take $2.png"
    fi
}

# A command line the program does not take ends it at once, before any window: status 2 for a
# port it refuses or a stray word, 1 for what Qt's parser refuses itself.
while read -r expected args; do
    # shellcheck disable=SC2086 # each case is a list of words
    run_headless "$APP" $args
    [ "$status" -eq "$expected" ] ||
        fail "wingload $args: status $status, not $expected ($(cat "$work/app.log"))"
done <<'CASES'
2 --port 0
2 --port 65536
2 --port -1
2 --port 9099x
2 stray
1 --port
1 --colour red
CASES

start_sim "$SIM"
start_program "$APP" --port "$port"
wait_for "the client window did not show" find_client
window_pid="$(xdotool getwindowpid "$window")"

log_in "$window"
[ "$(served)" -eq 0 ] || fail "records were read before the user asked for any"

read_on_timer "$window"
ten_served() { [ "$(served)" -ge 10 ]; }
wait_for "the timer did not read ten records" ten_served
shoot "$window" client

open_console "$window"
[ "$(xdotool getwindowpid "$console")" = "$window_pid" ] || fail "the console is another program's"
# Closing the console only hides it; "Открыть" shows it again.
close_window "$console" console
console_hidden() { ! console_shown; }
wait_for "the console did not hide when closed" console_hidden
program_running || fail "closing the console ended the program"
# A window that was closed comes back as a new X window.
open_console "$window" "\"Открыть\" did not show the console again"

# Fewer than 402 readings so far: the spectrum page has no spectrum yet.
[ "$(served)" -lt 300 ] || fail "too many readings before the console was looked at"
click "$console" "${TAB_SPECTRUM[@]}"
sleep 0.5
empty_scope="$(picture_of "$console" "$work/empty.png" "$SCOPE_AREA")"
[ -z "$empty_scope" ] || fail "the spectrum page shows bars before a window is full: $empty_scope"
click "$console" "${TAB_SENSORS[@]}"

# Polling at the fastest period; over one period of the simulator's signal the lamps of
# "Виброметр 0" (up to 7 of 10, yellow from 6) and "Виброметр 2" (up to 105 of 150, red from
# 90) take the colours of the zones the readings cross.
retype_field "$window" "${EDIT_PERIOD[@]}" 20
before_lamps="$(served)"
lamps="$(picture_of "$console" "$work/lamps.png" --for 12 "$LAMP_VIBROMETER0" "$LAMP_VIBROMETER2")"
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
        lit="$(picture_of "$console" "$WL_SCREENSHOTS/console.png" "$LAMP_VIBROMETER2")"
        grep -qw red <<<"$lit" && break
    done
fi

# A click on the gauge of "Виброметр 2" selects it, "Включить" opens the floating
# oscillograph, and its curve takes the zone colours of that sensor's readings.
click "$console" "${GAUGE_VIBROMETER2[@]}"
click "$console" "${RADIO_OSC_ON[@]}"
curve="$(picture_of "$console" "$work/oscillograph.png" --for 10 "$FLOATING_OSC_AREA")"
for colour in green yellow red; do
    grep -qw "$colour" <<<"$curve" || fail "the oscillograph's curve was never $colour: $curve"
done
shoot "$console" console-oscillograph

# 402 readings after the selection the spectrum page shows the spectrum of its window.
click "$console" "${TAB_SPECTRUM[@]}"
scope_filled() { grep -qw green <<<"$(picture_of "$console" "$work/spectrum.png" "$SCOPE_AREA")"; }
wait_for "the spectrum page shows no spectrum after 402 readings" scope_filled
if [ -n "${WL_SCREENSHOTS:-}" ]; then
    # For the picture: the oscillograph closed, and harmonic 1 picked on the scope.
    click "$console" "${RADIO_OSC_OFF[@]}"
    click "$console" "${SCOPE_HARMONIC1[@]}"
    sleep 0.5
    shoot "$console" console-spectrum
fi

# The spectrum saved through the scope's popup menu ("Сохранить ..." and "Сохранить спектр как
# ...") and the file dialog: the header, the 101 harmonics of the window, the end, in the
# system's code page with CR LF.
click "$console" "${SCOPE_INSIDE[@]}" 3
menu_open() { [ "$(count_program_windows)" -ge 3 ]; }
wait_for "the scope's menu did not open" menu_open
xdotool key Down Down Down Right
sleep 0.3
xdotool key Return
dialog_open() { find_other_window dialog "$window" "$console"; }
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

click "$console" "${TAB_SENSORS[@]}"

# Closing while online is refused with an information box; the program goes on.
close_window "$window" window
box=""
box_open() { find_other_window box "$window" "$console"; }
wait_for "closing while online showed no box" box_open
answer_box "$box"
box_closed() { ! box_open; }
wait_for "the box did not close on Enter" box_closed
program_running || fail "the program ended when closed while online"
before_box_closed="$(served)"
still_reading() { [ "$(served)" -ge $((before_box_closed + 2)) ]; }
wait_for "the timer stopped reading after the box" still_reading

click "$window" "${BUTTON_DISCONNECT[@]}"
wait_for "the program did not disconnect" in_sim_log "DCN, closing"

close_window "$window" window
expect_exit_0

grep -q 'request SRV:GET:REC1' "$work/sim.log" || fail "no GET request reached the simulator"
if password_in_logs; then
    fail "the password shows in a log"
fi
echo "PASS: logged in on port $port, console shown, $(served) records read on the timer," \
    "disconnected, exit 0"
