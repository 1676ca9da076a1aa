#!/usr/bin/env bash
# Starts the data-server simulator on 127.0.0.1 with a fresh random password, then the
# program, and stops the simulator when the program exits; the demo's status is the program's.
# Called by `./run demo` after the build.
#
#   sim/demo.sh [--port N] [--publish]  port 9099 by default, the client window's own default
#   sim/demo.sh --check [--port N] [--publish]  only checks the arguments and the display
#
# With --publish it also starts a mosquitto of its own on free loopback ports, made from the
# shipped configuration (web/broker), with fresh passwords for the publisher and a viewer, and
# prints the web view's address; the program publishes there (wingload --publish).
set -euo pipefail
cd "$(dirname "$0")/.."

SIM=build/bin/wingload-sim
APP=build/bin/wingload

usage() {
    echo "usage: ./run demo [--port N] [--publish]   (sim/demo.sh [--check] ... after a build)" >&2
    exit 2
}

check_only=0
publish=0
port=9099
while [ $# -gt 0 ]; do
    case "$1" in
        --check) check_only=1 ;;
        --port)
            [ $# -ge 2 ] || usage
            port="$2"
            shift ;;
        --port=*) port="${1#--port=}" ;;
        --publish) publish=1 ;;
        *) usage ;;
    esac
    shift
done
# Digits only, so that "08" or "+1" do not mean one port here and another in the program.
if ! [[ "$port" =~ ^[1-9][0-9]{0,4}$ ]] || [ "$port" -gt 65535 ]; then
    echo "demo: --port takes a port from 1 to 65535, not \"$port\"" >&2
    exit 2
fi

# The program needs a display; without one Qt would abort after the simulator had started.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "demo: no display here; run it on a desktop, or under Xvfb: xvfb-run -a ./run demo" >&2
    exit 1
fi
# An X display that is named but does not answer (a closed session, a stale DISPLAY) would
# abort Qt the same way; xdotool, when there, can ask it.
if [ -n "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
    [ "${QT_QPA_PLATFORM:-xcb}" = xcb ] && command -v xdotool >/dev/null &&
    ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "demo: the display $DISPLAY does not answer; or run it under Xvfb: xvfb-run -a ./run demo" >&2
    exit 1
fi
if [ "$publish" -eq 1 ]; then
    for p in mosquitto mosquitto_passwd python3; do
        if ! command -v "$p" >/dev/null && [ ! -x "/usr/sbin/$p" ]; then
            echo "demo: --publish needs $p; ./run setup installs it" >&2
            exit 1
        fi
    done
fi
[ "$check_only" -eq 1 ] && exit 0

for f in "$SIM" "$APP"; do
    if [ ! -x "$f" ]; then
        echo "demo: $f is missing; run ./run build first" >&2
        exit 1
    fi
done

# The program fills its user-name field with the login name of the user running it, so the
# simulator accepts that one.
user="$(id -un 2>/dev/null || true)"
user="${user:-${USER:-}}"
case "$user" in
    "" | *:*) user=operator ;;
esac

# A new password for every demo; it reaches the simulator through its environment only.
pw="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')"
pw="${pw:0:12}"

# Every run keeps a log of its own, so a second demo never overwrites a running one's.
mkdir -p build/demo-logs
LOG="$(mktemp "build/demo-logs/wingload-sim-$(date +%Y%m%d-%H%M%S)-XXXXXX.log")"

out="$(mktemp)"
sim_pid="" broker_pid="" broker_dir=""
stop() {
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}
cleanup() {
    stop "$broker_pid"
    stop "$sim_pid"
    rm -f "$out"
    [ -z "$broker_dir" ] || rm -rf "$broker_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])'
}

# The broker of --publish and its web view; the program publishes to it. Passwords reach the
# program through its environment only.
start_broker() {
    local mqtt_port ws_port prefix=wingload/demo publisher_pw viewer_pw log
    mqtt_port="$(free_port)"
    ws_port="$(free_port)"
    publisher_pw="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"
    viewer_pw="$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)"
    broker_dir="$(mktemp -d "build/demo-logs/broker-XXXXXX")"
    broker_dir="$(cd "$broker_dir" && pwd)"
    (umask 077 && printf 'wingload:%s\nviewer:%s\n' "$publisher_pw" "$viewer_pw" >"$broker_dir/users")
    bash web/broker/broker-conf.sh "$broker_dir" "$mqtt_port" "$ws_port" "$PWD/build/webview"
    log="${LOG%.log}-mosquitto.log"
    PATH="$PATH:/usr/sbin" mosquitto -c "$broker_dir/mosquitto.conf" >"$log" 2>&1 &
    broker_pid=$!
    for _ in $(seq 50); do
        (exec 3<>"/dev/tcp/127.0.0.1/$ws_port") 2>/dev/null && break
        sleep 0.1
    done
    local url="mqtt://127.0.0.1:$mqtt_port/$prefix"
    app_args+=(--publish "$url" --broker-user wingload)
    export WINGLOAD_BROKER_PASSWORD="$publisher_pw"
    echo "Broker on 127.0.0.1:$mqtt_port (log: $log); web view: http://127.0.0.1:$ws_port/?prefix=$prefix"
    echo "    web view name: viewer"
    echo "    password:      $viewer_pw"
}

WINGLOAD_SIM_PASSWORD="$pw" "$SIM" --port "$port" --user "$user" >"$out" 2>"$LOG" &
sim_pid=$!

for _ in $(seq 50); do
    grep -q '^PORT ' "$out" && break
    if ! kill -0 "$sim_pid" 2>/dev/null; then
        echo "demo: the simulator did not start (another on port $port? try --port N):" >&2
        cat "$LOG" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^PORT ' "$out"; then
    echo "demo: the simulator did not report its port" >&2
    exit 1
fi

echo "Simulator listening on 127.0.0.1:$port (log: $LOG)"
echo "Log in with"
echo "    user name: $user"
echo "    password:  $pw"
echo "then choose \"Выборка по таймеру\" and press \"Открыть\" for the console (README: The console)."

app_args=(--port "$port")
[ "$publish" -eq 0 ] || start_broker

status=0
"$APP" "${app_args[@]}" || status=$?
if [ "$status" -ne 0 ]; then
    echo "demo: $APP exited with status $status" >&2
fi
exit "$status"
