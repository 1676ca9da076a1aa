#!/usr/bin/env bash
# What the scripts that drive the program rely on program_driver.sh for when a run goes wrong:
# the simulator has its password from its environment, never on its command line (which every
# user sees in ps); fail says what did not happen, shows the simulator's log and the program's
# output, and ends the script with status 1; and the cleanup then ends the simulator and the
# program and removes the work folder. A script that uses the driver, with a stand-in for the
# program, fails on purpose; this test looks at what it leaves.
#
#   tst_program_driver.sh WINGLOAD-SIM
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: tst_program_driver.sh WINGLOAD-SIM" >&2
    exit 2
fi
SIM="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

seen="$(mktemp -d)"
trap 'rm -rf "$seen"' EXIT
fail() {
    echo "FAIL: $*"
    echo "--- the failing script's output"
    cat "$seen/output" 2>/dev/null || true
    exit 1
}

# The failing script notes what it started and what the simulator was given, then fails.
cat >"$seen/script.sh" <<'SCRIPT'
set -euo pipefail
source "$1/program_driver.sh"
driver_start
start_sim "$2"
start_program sh -c 'echo "the stand-in started"; exec sleep 300'
wait_for "the stand-in wrote nothing" grep -q 'stand-in started' "$work/app.log"
echo "$sim_pid $app_pid $work" >"$3/started"
echo "$password" >"$3/password"
tr '\0' '\n' <"/proc/$sim_pid/cmdline" >"$3/cmdline"
tr '\0' '\n' <"/proc/$sim_pid/environ" >"$3/environ"
fail "on purpose"
SCRIPT
status=0
bash "$seen/script.sh" "$here" "$SIM" "$seen" >"$seen/output" 2>&1 || status=$?

[ "$status" -eq 1 ] || fail "the failing script ended with status $status, not 1"
read -r sim_pid app_pid work <"$seen/started" || fail "the script started nothing"
password="$(cat "$seen/password")"
[ "${#password}" -ge 12 ] || fail "a password of ${#password} characters"
grep -qxF "WINGLOAD_SIM_PASSWORD=$password" "$seen/environ" ||
    fail "the simulator's environment does not hold the password"
! grep -qF "$password" "$seen/cmdline" || fail "the password is on the simulator's command line"

# What fail printed, in this order: the reason, the simulator's log, the program's output.
expected=("FAIL: on purpose" "--- simulator log" "wingload-sim: listening on 127.0.0.1:"
    "--- program output" "the stand-in started")
line=0
for text in "${expected[@]}"; do
    at="$(grep -nF -- "$text" "$seen/output" | head -1 | cut -d: -f1 || true)"
    [ -n "$at" ] || fail "fail did not print \"$text\""
    [ "$at" -gt "$line" ] || fail "fail printed \"$text\" out of order"
    line="$at"
done

for pid in "$sim_pid" "$app_pid"; do
    ! kill -0 "$pid" 2>/dev/null || fail "process $pid still runs after the script ended"
done
[ ! -e "$work" ] || fail "the work folder $work is left behind"
echo "PASS: the password only in the simulator's environment; fail showed the reason and both" \
    "logs and ended with 1; the simulator and the program were ended and the work folder removed"
