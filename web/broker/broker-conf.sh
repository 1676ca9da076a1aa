#!/usr/bin/env bash
# Makes a broker configuration from the shipped example (mosquitto.conf and acl beside this
# script) for a broker of its own: the tests', the load test's and `./run demo --publish`'s.
#
#   broker-conf.sh DIR MQTT_PORT WS_PORT WEB_DIR [TLS_PORT CERT KEY]
#
# DIR/users holds the users, one "name:password" a line (mode 600); they become DIR/passwd,
# hashed by mosquitto_passwd, and DIR/users is removed. Writes DIR/mosquitto.conf and DIR/acl;
# start the broker with `mosquitto -c DIR/mosquitto.conf`. With TLS_PORT, CERT and KEY the TLS
# listener of the example is switched on.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ $# -ne 4 ] && [ $# -ne 7 ]; then
    echo "usage: broker-conf.sh DIR MQTT_PORT WS_PORT WEB_DIR [TLS_PORT CERT KEY]" >&2
    exit 2
fi
dir="$1" mqtt_port="$2" ws_port="$3" web_dir="$4"
if [ ! -f "$dir/users" ]; then
    echo "broker-conf.sh: $dir/users is missing" >&2
    exit 2
fi

(umask 077 && mv "$dir/users" "$dir/passwd")
mosquitto_passwd -U "$dir/passwd"
cp "$here/acl" "$dir/acl"

script=(
    -e "s|^password_file .*|password_file $dir/passwd|"
    -e "s|^acl_file .*|acl_file $dir/acl|"
    -e "s|^listener 1883 |listener $mqtt_port |"
    -e "s|^listener 9001 |listener $ws_port |"
    -e "s|^http_dir .*|http_dir $web_dir|"
)
if [ $# -eq 7 ]; then
    script+=(
        -e "s|^#tls ||"
        -e "s|^listener 8883.*|listener $5 127.0.0.1|"
        -e "s|^certfile .*|certfile $6|"
        -e "s|^keyfile .*|keyfile $7|"
    )
fi
{
    sed "${script[@]}" "$here/mosquitto.conf"
    # A broker of our own keeps nothing on disk, and stays the user who started it (as root,
    # mosquitto would otherwise become the user "mosquitto", who cannot read DIR).
    echo "persistence false"
    echo "user $(id -un)"
} >"$dir/mosquitto.conf"
