#!/usr/bin/env bash
# Run by fresh_install.sh inside the fresh system, as the ordinary user who has just installed
# the package: what that user can see of it. The commands and their help, both manual pages
# (rendered without a complaint from the formatter), the desktop entry and its icons where
# the desktop looks for them, and the program under an X server of its own (Xvfb): it logs in
# to a wingload-sim with the password typed into its window, fetches one record with
# "Читать", opens the console with "Открыть", and must say nothing on its output while doing
# it (a missing translation, font or plugin is reported there). The aircraft picture must
# show behind the gauges. The screenshots stay in ~/fresh-install/.
#
# Needs xvfb, xdotool, imagemagick, man-db and desktop-file-utils, which fresh_install.sh
# installs after the package.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR
# shellcheck source=../../tests/support/program_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/program_driver.sh"

out="$HOME/fresh-install"
rm -rf "$out"
mkdir -p "$out"
# A session of the user's own: settings from the defaults, a private runtime folder.
driver_start
own_runtime_dir
# A check that does not hold is counted and the next one runs; fail ends the run where the
# program cannot be driven further, with the screen as it was then.
failures=0
pass() { echo "ok: $*"; }
not_ok() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
on_fail() {
    if import -window root "$out/failed.png" 2>/dev/null; then
        echo "screen when it failed: $out/failed.png"
    fi
}

# --- the commands
for program in wingload wingload-sim; do
    path="$(command -v "$program" || true)"
    if [ "$path" = "/usr/bin/$program" ]; then
        pass "$program is /usr/bin/$program"
    else
        not_ok "$program is not on the PATH as /usr/bin/$program (${path:-not found})"
    fi
done
status=0
wingload-sim --help >"$work/sim-help" 2>&1 || status=$?
if [ "$status" -eq 0 ] && head -1 "$work/sim-help" | grep -q '^Usage: wingload-sim'; then
    pass "wingload-sim --help"
else
    not_ok "wingload-sim --help: status $status: $(head -3 "$work/sim-help")"
fi

# --- the manual pages, as man shows them on a terminal
for page in wingload wingload-sim; do
    where="$(man -w "$page" 2>&1 || true)"
    if [ "$where" != "/usr/share/man/man1/$page.1.gz" ]; then
        not_ok "man -w $page: $where"
        continue
    fi
    status=0
    MANPAGER=cat MANWIDTH=100 man "$page" >"$work/$page.man" 2>"$work/$page.err" || status=$?
    if [ "$status" -ne 0 ] || [ -s "$work/$page.err" ]; then
        not_ok "man $page: status $status: $(head -3 "$work/$page.err")"
    elif ! grep -q '^NAME' "$work/$page.man" || ! grep -q "^SYNOPSIS" "$work/$page.man"; then
        not_ok "man $page shows no NAME and SYNOPSIS: $(head -3 "$work/$page.man")"
    else
        pass "man $page ($(wc -l <"$work/$page.man") lines)"
    fi
done
if grep -q 'Открыть' "$work/wingload.man"; then
    pass "man wingload shows the button names in Russian"
else
    not_ok "man wingload does not show the button \"Открыть\""
fi

# --- the desktop entry and its icon, where a desktop looks (XDG_DATA_DIRS, the icon theme)
entry=/usr/share/applications/wingload.desktop
if [ ! -f "$entry" ]; then
    not_ok "no desktop entry $entry"
else
    problems="$(desktop-file-validate "$entry" 2>&1 || echo "desktop-file-validate failed")"
    if [ -z "$problems" ]; then
        pass "desktop entry $entry is valid"
    else
        not_ok "desktop entry: $problems"
    fi
    exec_program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
    if command -v "$exec_program" >/dev/null; then
        pass "the entry's Exec=$exec_program is on the PATH"
    else
        not_ok "the entry's Exec=$exec_program is not on the PATH"
    fi
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    for size in 48 128 256; do
        file="/usr/share/icons/hicolor/${size}x$size/apps/$icon.png"
        if [ ! -f "$file" ]; then
            not_ok "no icon $file"
        elif [ "$(identify -format '%wx%h' "$file")" != "${size}x$size" ]; then
            not_ok "$file is $(identify -format '%wx%h' "$file"), not ${size}x$size"
        else
            pass "icon $file"
        fi
    done
    file="/usr/share/icons/hicolor/scalable/apps/$icon.svg"
    # (ImageMagick without its recommended packages reads no SVG: the file's own root element.)
    if [ -f "$file" ] && tr '\n' ' ' <"$file" | grep -q '<svg[^>]*viewBox='; then
        pass "icon $file"
    else
        not_ok "no scalable icon $file"
    fi
fi

# --- the program on an X server of its own
Xvfb -displayfd 3 -screen 0 1680x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
also_stop+=($!)
display_known() { [ -s "$work/display" ]; }
wait_for "Xvfb did not start: $(cat "$work/xvfb.log")" display_known
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY

status=0
wingload --version >"$work/version" 2>&1 || status=$?
if [ "$status" -eq 0 ] && [ "$(wc -l <"$work/version")" -eq 1 ] &&
    grep -qx 'wingload [0-9][0-9.]*' "$work/version"; then
    pass "wingload --version: $(cat "$work/version")"
else
    not_ok "wingload --version: status $status: $(head -3 "$work/version")"
fi

start_sim wingload-sim
# As the desktop starts it: Qt picks its platform itself.
program_platform=""
start_program wingload --port "$port"
wait_for "the client window did not show" find_client
pass "the client window shows"
log_in "$window"
pass "logged in to wingload-sim on port $port"
click "$window" "${BUTTON_READ[@]}"
wait_for "\"Читать\" fetched no record" in_sim_log ": REC1 "
pass "one record fetched"
open_console "$window"
sleep 1
pass "the console shows"
import -window root "$out/screen.png"
import -window "$console" "$out/console.png"
echo "screenshots: $out/screen.png, $out/console.png"

# Behind the gauges: the sky of the aircraft picture, light blue with its clouds, at the
# picture's top left (the picture control lies at (16, 106) in the console). Without the
# picture the program shows an error box instead of its windows.
sky="$(convert "$out/console.png" -crop 200x120+30+120 +repage \
    -format '%[fx:mean.r] %[fx:mean.b] %[fx:standard_deviation]' info:)"
if awk -v s="$sky" 'BEGIN { split(s, v, " "); exit !(v[2] - v[1] > 0.03 && v[3] > 0.005) }'; then
    pass "the aircraft picture shows behind the gauges"
else
    not_ok "no aircraft picture behind the gauges (red, blue, spread: $sky)"
fi

program_running || fail "the program ended by itself"
if [ -s "$work/app.log" ]; then
    not_ok "the program reported: $(head -5 "$work/app.log")"
else
    pass "the program reported nothing (no missing translation, font or plugin)"
fi
if password_in_logs; then
    not_ok "the password shows in a log"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "PASS: every check"
