#!/usr/bin/env bash
# Runs a test script on an X server of its own (Xvfb), whatever display the caller has:
#
#   on_own_display.sh SCRIPT [ARGS...]
#
# Two xvfb-run -a started at the same moment (other builds share the machine) can pick the
# same display number, and one of them then fails to start its server: that is tried again;
# the script's own result is final. Exit status 77 (skipped) when Xvfb is not installed.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: on_own_display.sh SCRIPT [ARGS...]" >&2
    exit 2
fi
for tool in xvfb-run xauth; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed here (./run setup installs it)"
        exit 77
    fi
done

started="$(mktemp)"
trap 'rm -f "$started"' EXIT
for attempt in 1 2 3; do
    status=0
    # The mark is left only once the server runs the command. -noreset: the scripts end a
    # program and start the next at once, and a server that resets when its last client
    # leaves would drop a client that connects during the reset.
    xvfb-run -a -s "-screen 0 1680x800x24 -noreset" \
        bash -c 'echo started >"$0"; exec bash "$@"' "$started" "$@" || status=$?
    if [ -s "$started" ]; then
        exit "$status"
    fi
    echo "xvfb-run did not start an X server (attempt $attempt)"
    sleep 1
done
echo "FAIL: no X server"
exit 1
