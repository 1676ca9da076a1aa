# shellcheck shell=bash
# Sourced by the scripts that drive the real program through its windows on an X server (the
# program test, the installed program's, the command line's, the program soak and the check in
# a fresh system): the simulator on a free port, the program beside it, its windows found by
# their titles and its controls clicked at their designed places, and one cleanup that stops
# whatever was started, however the script ends.
#
#   driver_start                  work folder $work, the cleanup, settings of the run's own
#   start_sim WINGLOAD-SIM        sets user, password, sim_pid and port
#   start_program [--in DIR] COMMAND [ARGS...]          sets app_pid
#   wait_for WHAT find_client [PID]                     sets window
#   log_in "$window"; read_on_timer "$window"; open_console "$window"   sets console
#   click WINDOW X Y [BUTTON]; type_into WINDOW X Y TEXT; retype_field WINDOW X Y TEXT
#   picture_of WINDOW FILE [--for SECONDS] [AREA...]    with the script's SHOT
#   close_window WINDOW WHAT      with the script's CLOSE
#   fail WHAT                     says what, shows the logs, ends the script with status 1
#
# SHOT and CLOSE are the paths of tests/program's window_shot and close_window, where a script
# has them. A script may set fail_heading and fail_log_lines (see fail) and define on_fail, which
# fail calls after the logs, for what else it has to show.

# shellcheck source-path=SCRIPTDIR
# shellcheck source=wait_for.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

lamp_area() { echo "$((16 + $1)),$((106 + $2)),24,24"; } # a lamp at (X, Y) in Image1
# shellcheck disable=SC2034 # the map of the windows, for the scripts that source this
{
    # The client window, and its controls at their designed places in it (centre points).
    CLIENT_TITLE='^ОТЛАДКА клиента консоли'
    BUTTON_CONNECT=(421 58)
    EDIT_PASSWORD=(262 112)
    BUTTON_DISCONNECT=(422 113)
    BUTTON_OPEN=(422 161)
    LIST_READ_MODE=(84 208)
    EDIT_PERIOD=(192 208)
    BUTTON_READ=(268 208)
    # The console's, in its window: the two page tabs, and the spectrum scope on its page.
    CONSOLE_TITLE='^  Консоль для наблюдения'
    TAB_SENSORS=(39 86)
    TAB_SPECTRUM=(102 86)
    SCOPE_INSIDE=(400 200)
    SCOPE_AREA="20,110,790,290"
    SCOPE_HARMONIC1=(82 208)
    RADIO_OSC_ON=(433 41)
    RADIO_OSC_OFF=(513 41)
    # The floating oscillograph's chart, at its first place (510, 115) in the console.
    FLOATING_OSC_AREA="515,138,290,155"
    # Image1, the aircraft picture with the gauges over it, lies at (16, 106) in the console;
    # each line gauge's lamp near its top left.
    IMAGE1_AT="16,106"
    LAMP_VIBROMETER0="$(lamp_area 285 26)"
    LAMP_VIBROMETER2="$(lamp_area 346 142)"
    GAUGE_VIBROMETER2=($((16 + 346 + 60)) $((106 + 142 + 10)))
}

# What fail prints before the reason, and how many of each log's last lines it shows (empty:
# all of them).
fail_heading="FAIL:"
fail_log_lines=""
work=""
sim_pid=""
app_pid=""
# shellcheck disable=SC2034 # set here, read by the scripts
{
    user="" password="" port="" # the simulator's login and where it listens
    window="" console=""        # the client window and the console, once found
}
also_stop=() # the pids of what else the script started and the cleanup ends, last first
# The X server's platform, whatever the caller's QT_QPA_PLATFORM; empty: whichever Qt picks.
program_platform=xcb

# The program keeps its settings between runs: this run starts from the defaults in a folder
# of its own and leaves the user's own settings alone; it records only when a script asks.
driver_start() {
    work="$(mktemp -d)"
    trap driver_cleanup EXIT
    export XDG_CONFIG_HOME="$work/config"
    unset WINGLOAD_RECORD
}

# A runtime folder of the run's own for Qt's programs, the helpers too.
own_runtime_dir() {
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Ends the program, the simulator and what else was started, in that order, and removes the
# work folder; runs on any exit, with any of them started or none.
driver_cleanup() {
    local pid i
    local pids=("$app_pid" "$sim_pid")
    for ((i = ${#also_stop[@]} - 1; i >= 0; i--)); do
        pids+=("${also_stop[i]}")
    done
    for pid in "${pids[@]}"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    if [ -n "$work" ]; then rm -rf "$work"; fi
}

show_log() { # heading, file: the file, or its last lines, if there is one
    [ -f "$2" ] || return 0
    if [ -n "$fail_log_lines" ]; then
        echo "--- $1 (last $fail_log_lines lines)"
        tail -n "$fail_log_lines" "$2"
    else
        echo "--- $1"
        cat "$2"
    fi
}

fail() {
    echo "$fail_heading $*"
    show_log "simulator log" "$work/sim.log"
    show_log "program output" "$work/app.log"
    if declare -F on_fail >/dev/null; then on_fail; fi
    exit 1
}

# Run on an X server of its own (tests/support/on_own_display.sh skips where Xvfb is missing);
# xdotool is the driver's own need.
need_xdotool() {
    if ! command -v xdotool >/dev/null; then
        echo "SKIPPED: xdotool is not installed here (./run setup installs it)"
        exit 77
    fi
}

# The simulator on a free port for the login name, with a new random password that reaches it
# through its environment only (a command line shows in ps to every user); waits for the port
# it reports on its output. Its log is $work/sim.log.
start_sim() {
    user="$(id -un)"
    password="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"
    WINGLOAD_SIM_PASSWORD="$password" "$1" --port 0 --user "$user" \
        >"$work/sim.out" 2>"$work/sim.log" &
    sim_pid=$!
    wait_for "the simulator did not report its port" grep -q '^PORT ' "$work/sim.out"
    # shellcheck disable=SC2034 # the scripts' to give the program
    port="$(sed -n 's/^PORT //p' "$work/sim.out")"
}
served() { grep -c ': REC1 ' "$work/sim.log" || true; } # records the simulator served
in_sim_log() { grep -qF "$1" "$work/sim.log"; }
password_in_logs() { grep -qF "$password" "$work/sim.log" "$work/app.log"; }

# start_program [--in DIR] COMMAND [ARGS...]: the program started in the background (in DIR
# when given) on $program_platform, its output in $work/app.log; app_pid is its own pid, which
# its windows carry.
start_program() {
    local dir=.
    if [ "${1:-}" = --in ]; then
        dir="$2"
        shift 2
    fi
    (cd "$dir" && exec env ${program_platform:+"QT_QPA_PLATFORM=$program_platform"} "$@") \
        >"$work/app.log" 2>&1 &
    app_pid=$!
}

# run_headless COMMAND [ARGS...]: the program run to its end without a window system (for
# what it does before any window), for at most 60 s; sets status, its output in $work/app.log.
run_headless() {
    status=0
    QT_QPA_PLATFORM=offscreen timeout 60 "$@" >"$work/app.log" 2>&1 || status=$?
}

program_running() { kill -0 "$app_pid" 2>/dev/null; }
program_ended() { ! program_running; }

# Waits for the program to end (its last window was closed) and fails unless with status 0.
expect_exit_0() {
    wait_for "the program did not exit when its window was closed" program_ended
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "the program exited with status $status"
}

stop_program() {
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}

# find_window VAR TITLE [PID]: sets VAR to the first visible window whose title matches the
# regular expression TITLE (and that belongs to PID when given); fails when there is none.
find_window() {
    local found
    if [ $# -ge 3 ]; then
        found="$(xdotool search --all --onlyvisible --pid "$3" --name "$2" 2>/dev/null |
            head -1 || true)"
    else
        found="$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -1 || true)"
    fi
    printf -v "$1" '%s' "$found"
    [ -n "$found" ]
}
find_client() { find_window window "$CLIENT_TITLE" "$@"; }
find_console() { find_window console "$CONSOLE_TITLE" "$@"; }
console_shown() { [ -n "$(xdotool search --onlyvisible --name "$CONSOLE_TITLE" 2>/dev/null)" ]; }

# The program's visible windows, its menus, lists and dialogs too, and how many.
program_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null || true; }
count_program_windows() { program_windows | wc -l; }
# find_other_window VAR WINDOW...: sets VAR to a visible window of the program that is none of
# those given (a dialog or a box); fails when there is none.
find_other_window() {
    local var="$1" found w
    shift
    local others=()
    for w in "$@"; do others+=(-e "$w"); done
    found="$(program_windows | grep -vx "${others[@]}" | head -1 || true)"
    printf -v "$var" '%s' "$found"
    [ -n "$found" ]
}

# click WINDOW X Y [BUTTON]: a click (button 1 unless given) at (X, Y) in the window.
click() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }
# type_into WINDOW X Y TEXT: a click into the field at (X, Y), then TEXT typed.
type_into() {
    click "$1" "$2" "$3"
    xdotool type --delay 5 "$4"
}
# retype_field WINDOW X Y TEXT: the field's text replaced by TEXT, and the field left with Tab,
# which is when the window takes what it holds.
retype_field() {
    click "$1" "$2" "$3"
    xdotool key ctrl+a
    xdotool type --delay 5 "$4"
    xdotool key Tab
}
# answer_box BOX: Enter pressed in a message box, which takes its default button.
answer_box() { xdotool mousemove --window "$1" 10 10 key Return; }

# picture_of WINDOW FILE [--for SECONDS] [AREA...]: the window's picture in FILE; prints the
# gauge colours seen in each area (over SECONDS when given).
picture_of() { "$SHOT" "$@"; }
# close_window WINDOW WHAT: the window asked to close as its close button does.
close_window() { "$CLOSE" "$1" || fail "could not ask the $2 to close"; }

# The user types the password into the client window and presses Connect; the port came with
# --port and the user name is the login name the window fills in itself.
log_in() {
    type_into "$1" "${EDIT_PASSWORD[@]}" "$password"
    click "$1" "${BUTTON_CONNECT[@]}"
    wait_for "the login was not accepted" in_sim_log "login of \"$user\" accepted"
}

# Reading on the timer: the client window's read-mode list opened, and once it shows, its next
# item taken; returns once the list has closed.
list_open() { [ "$(count_program_windows)" -ge 2 ]; }
list_closed() { [ "$(count_program_windows)" -eq 1 ]; }
read_on_timer() {
    click "$1" "${LIST_READ_MODE[@]}"
    wait_for "the read-mode list did not open" list_open
    xdotool key Down Return
    wait_for "the read-mode list did not close" list_closed
}

# open_console CLIENT [WHAT]: "Открыть" pressed; once the console shows (else fail WHAT) the
# two windows are put side by side, as Xvfb has no window manager to do it.
open_console() {
    xdotool windowmove "$1" 0 0
    click "$1" "${BUTTON_OPEN[@]}"
    wait_for "${2:-\"Открыть\" showed no console}" find_console
    xdotool windowmove "$console" 760 0
}
