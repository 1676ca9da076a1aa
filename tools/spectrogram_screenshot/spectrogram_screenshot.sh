#!/usr/bin/env bash
# Not a test: the picture of the spectrogram window for the README, taken from the real program
# on an X server of its own against a wingload-sim whose "Виброметр 0" carries two tones on
# harmonics (10 and 25) and one between two (17.5). The program polls every 20 ms; the console
# is opened with "Открыть", its "Спектр" page follows harmonic 10 of "Виброметр 0", and the
# page's "Спектрограмма" button opens the window, set to flat-top and dB and left to fill its
# strips, the cursor on the tone between harmonics. Both windows, side by side, are saved in
# OUT.
#
#   spectrogram_screenshot.sh WINGLOAD WINGLOAD-SIM WINDOW-SHOT OUT.png
#
# Run it on a display of its own: xvfb-run -a -s "-screen 0 2560x1100x24" bash THIS ...
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: spectrogram_screenshot.sh WINGLOAD WINGLOAD-SIM WINDOW-SHOT OUT.png" >&2
    exit 2
fi
APP="$1"
SIM="$2"
# shellcheck disable=SC2034 # picture_of's, in the driver
SHOT="$3"
OUT="$4"
TONES="0:10:4,0:25:2,0:17.5:3"
# The console's "Спектрограмма" button, and the point of harmonic 10 on its spectrum scope;
# the spectrogram's lists of window functions and of scales.
BUTTON_SPECTROGRAM=(168 603)
SCOPE_HARMONIC10=(145 208)
LIST_WINDOW=(285 21)
LIST_SCALE=(550 21)
STRIP0_AT_875HZ=(150 135)

# shellcheck source-path=SCRIPTDIR
# shellcheck source=../../tests/support/program_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/program_driver.sh"
need_xdotool
driver_start

sim_with_tones() { "$SIM" --harmonics "$TONES" "$@"; }
start_sim sim_with_tones
start_program "$APP" --port "$port"
wait_for "the client window did not show" find_client
log_in "$window"
read_on_timer "$window"
retype_field "$window" "${EDIT_PERIOD[@]}" 20
open_console "$window"
xdotool windowmove "$console" 0 0
xdotool windowmove "$window" 0 760

click "$console" "${TAB_SPECTRUM[@]}"
scope_filled() { grep -qw green <<<"$(picture_of "$console" "$work/spectrum.png" "$SCOPE_AREA")"; }
wait_for "the spectrum page shows no spectrum" scope_filled
click "$console" "${SCOPE_HARMONIC10[@]}"
click "$console" "${BUTTON_SPECTROGRAM[@]}"
spectrogram=""
find_spectrogram() { find_window spectrogram '^Спектрограмма$' "$app_pid"; }
wait_for "the button showed no spectrogram" find_spectrogram
xdotool windowmove "$spectrogram" 860 0
# Flat-top and dB: the tone between harmonics at its amplitude, the weak ones visible.
pick_item() { # window, list's point, how many items down
    click "$1" "$2" "$3"
    sleep 0.5
    for _ in $(seq "$4"); do xdotool key Down; done
    xdotool key Return
    sleep 0.3
}
pick_item "$spectrogram" "${LIST_WINDOW[@]}" 2
pick_item "$spectrogram" "${LIST_SCALE[@]}" 1
# 150 rows of spectra, one every 10 readings of 20 ms, fill a strip in 30 s.
sleep 40
xdotool mousemove --window "$spectrogram" "${STRIP0_AT_875HZ[@]}"
sleep 0.5
import -window root "$work/screen.png"
size_of() { # window: its width and height
    xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'
}
read -r _ ch < <(size_of "$console")
read -r sw sh < <(size_of "$spectrogram")
width=$((860 + sw))
height=$((ch > sh ? ch : sh))
convert "$work/screen.png" -crop "${width}x${height}+0+0" +repage "$OUT"
echo "$OUT: ${width}x${height}"
