# shellcheck shell=bash
# Sourced by the scripts that drive the program's windows on an X server.
#
#   wait_for WHAT COMMAND [ARGS...]
#
# Runs COMMAND every 0.1 s, for at most 30 s, until it succeeds; if it never does, calls the
# sourcing script's own `fail WHAT`, which says what did not happen and ends the script.
wait_for() {
    local what="$1"
    shift
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$what"
}
