#!/usr/bin/env bash
# The real program's command line and what it keeps between runs, on an X server of its own
# (tests/support/on_own_display.sh runs it on one), its configuration folder a temporary one:
# --help, --help-all and --version, with a display and without; the command lines it refuses; a
# run closed by its window writes its settings, --defaults leaves them as they were, --port
# comes first; a FIFO as the settings file is left alone; a recording file that cannot be
# opened shows one message box and the program runs on.
#
#   tst_command_line.sh WINGLOAD CLOSE-WINDOW
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: tst_command_line.sh WINGLOAD CLOSE-WINDOW" >&2
    exit 2
fi
APP="$1"
CLOSE="$2"

# shellcheck source-path=SCRIPTDIR
# shellcheck source=../support/program_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/program_driver.sh"
need_xdotool
driver_start
ini="$XDG_CONFIG_HOME/wingload/wingload.ini"

on_fail() { # after the program's output, in fail
    echo "--- settings"
    if [ -f "$ini" ]; then cat "$ini"; fi # not a FIFO, which would wait for a writer
}

# --help names every option, --help-all Qt's own too; --version says which program this is.
# They answer on a display and without any (over ssh, in a script): no window system is needed
# to print them.
on_display() { timeout 60 "$APP" "$@"; }
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$APP" "$@"; }
for how in on_display no_display; do
    status=0
    "$how" --help >"$work/help.txt" 2>"$work/app.log" || status=$?
    [ "$status" -eq 0 ] || fail "--help ($how): status $status"
    for option in --help --version --port --record --defaults WINGLOAD_RECORD; do
        grep -q -- "$option" "$work/help.txt" || fail "--help ($how) does not name $option"
    done
    status=0
    version="$("$how" --version 2>"$work/app.log")" || status=$?
    [ "$status" -eq 0 ] || fail "--version ($how): status $status"
    [[ "$version" =~ ^wingload\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version ($how) said: $version"
    cp "$work/help.txt" "$work/help.$how"
    status=0
    "$how" --help-all >"$work/help-all.$how" 2>"$work/app.log" || status=$?
    [ "$status" -eq 0 ] || fail "--help-all ($how): status $status"
    grep -q -- -platform "$work/help-all.$how" || fail "--help-all ($how) lists no Qt options"
done
cmp -s "$work/help.on_display" "$work/help.no_display" || fail "--help differs without a display"
cmp -s "$work/help-all.on_display" "$work/help-all.no_display" ||
    fail "--help-all differs without a display"

# A command line the program refuses: its status, a message, and no settings written.
for refused in "2 --record=" "2 --port 0" "2 stray-argument" "1 --no-such-option"; do
    read -r expected arguments <<<"$refused"
    # shellcheck disable=SC2086 # the arguments are split as the table writes them
    run_headless "$APP" $arguments
    [ "$status" -eq "$expected" ] || fail "$arguments: status $status, not $expected"
    grep -q . "$work/app.log" || fail "$arguments: no message"
done
[ ! -e "$ini" ] || fail "a command line the program refused wrote settings"

other_window=""
find_box() { find_other_window other_window "$window"; }
no_box() { ! find_box; }

# Starts the program with the arguments and waits for its client window (the program's own:
# the one of the run before may not have gone yet).
start() {
    start_program "$APP" "$@"
    wait_for "the client window did not show" find_client "$app_pid"
}

# Closes the offline client window, which ends the program; it must exit with status 0.
close_and_wait() {
    close_window "$window" window
    expect_exit_0
}

setting() { # section/key: its value in the settings file
    sed -n "/^\[${1%%/*}\]/,/^\[/s/^${1#*/}=//p" "$ini"
}

# The first run ends by writing the settings its windows hold: the defaults, and the port given.
start --port 10123
close_and_wait
[ -s "$ini" ] || fail "no settings file after the first run"
[ "$(setting client/port)" = 10123 ] || fail "the port given was not kept: $(setting client/port)"
[ "$(setting client/address)" = 127.0.0.1 ] || fail "address: $(setting client/address)"
[ "$(setting client/period)" = 200 ] || fail "period: $(setting client/period)"
[ -n "$(setting places/client)" ] || fail "no place of the client window"
grep -qi password "$ini" && fail "the settings file holds a password entry"

# A run with --defaults leaves the stored settings exactly as they were.
sed -i 's/^address=.*/address=bench-7.example.org/' "$ini"
cp "$ini" "$work/before.ini"
start --defaults
close_and_wait
cmp -s "$ini" "$work/before.ini" || fail "--defaults changed the stored settings"

# A run without it starts from them and keeps them.
start
close_and_wait
[ "$(setting client/address)" = bench-7.example.org ] || fail "the stored address did not come back"
[ "$(setting client/port)" = 10123 ] || fail "the stored port did not come back"

# A FIFO in the settings file's place neither stalls the start nor the exit (opening it would
# wait for a writer), and stays a FIFO.
cp "$ini" "$work/kept.ini"
rm "$ini"
mkfifo "$ini"
start
close_and_wait
[ -p "$ini" ] || fail "the settings FIFO was replaced"
rm "$ini"
cp "$work/kept.ini" "$ini"

# A recording file that cannot be opened: one message box at start, then the program runs on.
start --record "$work"
wait_for "no message box for a recording file that cannot be opened" find_box
answer_box "$other_window"
wait_for "the message box did not close" no_box
program_running || fail "the program ended after the message"
close_and_wait

# The environment variable names the file as --record does; recording starts with the header.
WINGLOAD_RECORD="$work/session.csv" start
header_written() { head -1 "$work/session.csv" 2>/dev/null | grep -q '^time,session,stamp,vibrometer0,'; }
wait_for "WINGLOAD_RECORD did not start a recording" header_written
find_box && fail "a message box came with a recording that could be opened"
close_and_wait

echo "PASS: --help, --version, refused command lines, settings kept, --defaults left them alone," \
    "a settings FIFO left alone, recording file checks"
