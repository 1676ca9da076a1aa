#!/usr/bin/env bash
# The real program for a long run, as its user has it: wingload on an X server of its own
# (Xvfb), logged in through its window with xdotool to a wingload-sim on a free port, reading
# on the timer at 20 ms with the console open, "Виброметр 2" selected by a click on its gauge
# and its floating oscillograph open. What the process costs is read from outside: its CPU
# time (user and system, all threads) and resident memory from /proc, the readings from the
# simulator's log. wingload-soak, run beside it, checks what the readings decode to.
#
#   program_soak.sh MINUTES WINGLOAD WINGLOAD-SIM WINDOW-SHOT
#
# (WINDOW-SHOT: the program test's tests/program/window_shot, which finds the gauges' colours
# in a window; it shows that the floating oscillograph draws the selected vibrometer.)
#
# Prints a line a minute and then the figures; exits 1 when a goal is missed or the program
# could not be driven.
set -euo pipefail

if [ $# -ne 4 ]; then
    echo "usage: program_soak.sh MINUTES WINGLOAD WINGLOAD-SIM WINDOW-SHOT" >&2
    exit 2
fi
MINUTES="$1"
APP="$2"
SIM="$3"
SHOT="$4"
if ! awk -v m="$MINUTES" 'BEGIN { exit !(m > 0 && m <= 1440) }'; then
    echo "program_soak.sh: MINUTES must be above 0 and at most 1440, not \"$MINUTES\"" >&2
    exit 2
fi

# An X server of its own, from the tests' shared tests/support/on_own_display.sh.
if [ -z "${WL_SOAK_DISPLAY_STARTED:-}" ]; then
    exec env -u QT_QPA_PLATFORM WL_SOAK_DISPLAY_STARTED=1 \
        bash "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/on_own_display.sh" "$0" "$@"
fi

# shellcheck source-path=SCRIPTDIR
# shellcheck source=../../tests/support/program_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/program_driver.sh"
driver_start
# The simulator's log of a long run is long: its last lines say what happened.
fail_heading="program soak: FAILED:"
fail_log_lines=5

# The process's CPU seconds (user and system, all its threads) and resident KiB.
cpu_seconds() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f\n", ($12 + $13) / hz }' \
        "/proc/$app_pid/stat"
}
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$app_pid/status"; }
# Its anonymous part: what a leak grows, and what the kernel cannot take back without swap.
anon_kib() { awk '/^RssAnon:/ { print $2 }' "/proc/$app_pid/status"; }
now() { date +%s.%N; }

start_sim "$SIM"
start_program "$APP" --port "$port"
wait_for "the client window did not show" find_client "$app_pid"
xdotool windowmove "$window" 0 0
log_in "$window"

# The fastest period, then reading on the timer.
retype_field "$window" "${EDIT_PERIOD[@]}" 20
read_on_timer "$window"
first_read() { [ "$(served)" -ge 1 ]; }
wait_for "the timer read nothing" first_read

open_console "$window"
sleep 1 # the console takes clicks once it is mapped where it was moved
click "$console" "${GAUGE_VIBROMETER2[@]}"
click "$console" "${RADIO_OSC_ON[@]}"
# While the windows settle (fonts, caches), before the count starts: the curve of
# "Виброметр 2" (up to 105 of 150, yellow from 60, red from 90) takes its zones' colours.
curve="$(picture_of "$console" "$work/oscillograph.png" --for 8 "$FLOATING_OSC_AREA")"
for colour in green yellow red; do
    grep -qw "$colour" <<<"$curve" ||
        fail "the floating oscillograph's curve was never $colour: $curve (${WL_SOAK_SHOT:-})"
done

echo "program soak: $MINUTES min of build/bin/wingload at 20 ms on the xcb platform, pid $app_pid"
start="$(now)"
served0="$(served)"
cpu0="$(cpu_seconds)"
rss0="$(rss_kib)"
anon0="$(anon_kib)"
rss1=""
anon1=""
total="$(awk -v m="$MINUTES" 'BEGIN { print m * 60 }')"
minute=0
while :; do
    sleep 1
    program_running || fail "the program ended"
    elapsed="$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')"
    if awk -v e="$elapsed" -v m="$((minute + 1))" 'BEGIN { exit !(e >= 60 * m) }'; then
        minute=$((minute + 1))
        if [ "$minute" -eq 1 ]; then
            rss1="$(rss_kib)"
            anon1="$(anon_kib)"
        fi
        echo "  $minute min: $(($(served) - served0)) readings," \
            "CPU $(awk -v a="$cpu0" -v b="$(cpu_seconds)" 'BEGIN { print b - a }') s," \
            "RSS $(rss_kib) KiB (anonymous $(anon_kib) KiB)"
    fi
    awk -v e="$elapsed" -v t="$total" 'BEGIN { exit !(e >= t) }' && break
done
end="$(now)"
readings=$(($(served) - served0))
cpu1="$(cpu_seconds)"
rss2="$(rss_kib)"
anon2="$(anon_kib)"
# The ticks count from the first reading, which came before the start.
awk -v s="$start" -v e="$end" -v n="$readings" -v c0="$cpu0" -v c1="$cpu1" \
    -v r0="$rss0" -v r1="${rss1:--1}" -v r2="$rss2" \
    -v a0="$anon0" -v a1="${anon1:--1}" -v a2="$anon2" 'BEGIN {
    wall = e - s; cpu = c1 - c0; expected = int(wall / 0.020)
    # A reading that came a little before its tick is jitter, not a tick gained.
    missed = expected > n ? expected - n : 0
    # Growth is only known once the first minute has been measured; shrinking is flat.
    growth = r2 - r1
    agrowth = a2 - a1
    flat = r1 >= 0 && a1 >= 0 && growth <= 1024 && agrowth <= 1024
    share = cpu / wall
    printf "\nprogram soak: %.2f min of polling\n", wall / 60
    printf "  readings done        %d (served by the simulator in that time)\n", n
    printf "  ticks expected       %d, missed %d\n", expected, missed
    printf "  CPU                  %.3f ms per reading, %.2f%% of one core\n", 1000 * cpu / n, 100 * share
    printf "  resident memory      start %.2f MiB, after 1 min %.2f MiB, end %.2f MiB; growth after the first minute %d KiB\n", r0 / 1024, r1 / 1024, r2 / 1024, growth
    printf "  of it anonymous      start %.2f MiB, after 1 min %.2f MiB, end %.2f MiB; growth after the first minute %d KiB\n", a0 / 1024, a1 / 1024, a2 / 1024, agrowth
    met = (missed <= 0) && flat && (share <= 0.05)
    printf "  goals: [%s] no tick missed; [%s] RSS flat (<= 1 MiB growth after the first minute, in all and anonymous); [%s] <= 5%% of one core;\n",
        missed <= 0 ? "met" : "MISSED", flat ? "met" : "MISSED",
        share <= 0.05 ? "met" : "MISSED"
    exit !met
}' || exit 1
