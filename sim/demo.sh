#!/usr/bin/env bash
# Starts the data-server simulator on 127.0.0.1:9099 with a fresh random password, then the
# console, and stops the simulator when the console exits. Called by `./run demo` after the build.
set -euo pipefail
cd "$(dirname "$0")/.."

SIM=build/bin/wingload-sim
APP=build/bin/wingload
LOG=build/wingload-sim.log

if [ ! -x "$SIM" ]; then
    echo "demo: $SIM is missing; run ./run build first" >&2
    exit 1
fi

# The console fills its user-name field with the login name, so the simulator accepts that one.
user="${USER:-$(id -un 2>/dev/null || true)}"
case "$user" in
    "" | *:*) user=operator ;;
esac

# A new password for every demo; it reaches the simulator through its environment only.
pw="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
pw="${pw:0:12}"

out="$(mktemp)"
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -f "$out"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

WINGLOAD_SIM_PASSWORD="$pw" "$SIM" --port 9099 --user "$user" >"$out" 2>"$LOG" &
sim_pid=$!

for _ in $(seq 50); do
    grep -q '^PORT ' "$out" && break
    if ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "demo: the simulator did not start:" >&2
        cat "$LOG" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^PORT ' "$out"; then
    echo "demo: the simulator did not report its port" >&2
    exit 1
fi

echo "Simulator listening on 127.0.0.1:9099 (log: $LOG)"
echo "Log in with"
echo "    user name: $user"
echo "    password:  $pw"

if [ -x "$APP" ]; then
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "demo: no display here; run it on a desktop, or under Xvfb: xvfb-run -a ./run demo" >&2
    fi
    "$APP" || echo "demo: $APP exited with status $?" >&2
else
    echo "demo: $APP is not built; the simulator keeps running until you press Ctrl+C" >&2
    wait "$sim_pid" || true
fi
