#!/usr/bin/env bash
# The X server that on_own_display.sh gives a script stays as it is while the script runs,
# also when its last client leaves: the scripts start the program, end it and start it again
# (with other settings, without its picture), and a server that resets between two programs
# drops a client that connects meanwhile, which then aborts with "could not connect to
# display". A reset puts the pointer back in the middle of the screen, so the pointer left
# at a corner by one client and asked for by the next tells whether the server reset.
#
#   on_own_display.sh tst_own_display.sh
set -euo pipefail

fail() {
    echo "FAIL: $*"
    exit 1
}

if ! command -v xdotool >/dev/null; then
    echo "SKIPPED: xdotool is not installed here (./run setup installs it)"
    exit 77
fi

for round in 1 2 3; do
    xdotool mousemove 7 5 || fail "round $round: no display to move the pointer on"
    where="$(xdotool getmouselocation 2>&1)" || fail "round $round: the next client was refused: $where"
    [[ "$where" == "x:7 y:5 "* ]] ||
        fail "round $round: the server reset when its last client left (the pointer is at $where)"
done
echo "PASS: the display kept its state across three clients that came one after the other"
