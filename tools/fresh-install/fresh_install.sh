#!/usr/bin/env bash
# The Debian package on a Debian 12 system that has never seen it: a minimal bookworm made
# with debootstrap in ROOT, the package installed there as the README tells a user to
# (apt-get install ./wingload_*.deb), and then check_installed.sh run inside it as a new,
# ordinary user: the commands, the manual pages, the desktop entry and its icon, and the
# program itself under Xvfb, logged in to a wingload-sim, a record fetched and the console
# opened, with a screenshot left behind.
#
#   fresh_install.sh [--with-recommends] [--mirror URL] DEB ROOT
#
# By default the package goes in without the packages its dependencies only recommend, so
# that whatever the program needs and the package does not declare is missing and shows;
# --with-recommends installs as plain `apt-get install` does. The test's own tools (Xvfb,
# xdotool, ImageMagick, man-db) are installed only after the package, so they cannot bring
# in something of ours. ROOT must not exist yet; it is kept afterwards, with the screenshots
# in ROOT/home/pilot/fresh-install/. Needs root and the Debian mirror (default
# http://deb.debian.org/debian). Exits 0 when every check passed.
set -euo pipefail

usage() {
    echo "usage: fresh_install.sh [--with-recommends] [--mirror URL] DEB ROOT" >&2
    exit 2
}
recommends=--no-install-recommends
mirror=http://deb.debian.org/debian
while [ $# -gt 0 ]; do
    case "$1" in
        --with-recommends) recommends="" ;;
        --mirror)
            [ $# -ge 2 ] || usage
            mirror="$2"
            shift ;;
        -*) usage ;;
        *) break ;;
    esac
    shift
done
[ $# -eq 2 ] || usage
deb="$(realpath "$1")"
root="$2"
user=pilot
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

[ "$(id -u)" -eq 0 ] || { echo "fresh_install.sh: must run as root (debootstrap, chroot)" >&2; exit 2; }
[ -f "$deb" ] || { echo "fresh_install.sh: no package file $1" >&2; exit 2; }
[ ! -e "$root" ] || { echo "fresh_install.sh: $root exists already; give a new folder" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "fresh_install.sh: debootstrap is not installed (apt-get install debootstrap)" >&2; exit 2; }

mounted=()
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" || umount -l "${mounted[i]}" || true
    done
}
trap cleanup EXIT
mount_in_root() { # type-or-bind, what, where below ROOT
    if [ "$1" = bind ]; then
        mount --bind "$2" "$root$3"
    else
        mount -t "$1" "$2" "$root$3"
    fi
    mounted+=("$root$3")
}
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive "$@"; }

mkdir -p "$(dirname "$root")"
echo "== debootstrap bookworm into $root from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 20 "$root.debootstrap.log"; echo "FAIL: debootstrap"; exit 1; }
grep -q '^12\.' "$root/etc/debian_version" || { echo "FAIL: $root is not Debian 12"; exit 1; }
# As the installer leaves a Debian 12 system: the release, its updates and its security fixes.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian}/debian-security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount_in_root proc proc /proc
mount_in_root bind /dev /dev
mount_in_root bind /dev/pts /dev/pts

echo "== apt-get install ${recommends:+$recommends }./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
# shellcheck disable=SC2086 # no option at all when recommended packages come too
in_root sh -c "cd /tmp && apt-get install -y $recommends ./$(basename "$deb")" \
    >"$root.install.log" 2>&1 || { tail -n 20 "$root.install.log"; echo "FAIL: the package did not install"; exit 1; }
# shellcheck disable=SC2016 # dpkg-query's own fields
in_root dpkg-query -W -f='${Status}\n' wingload | grep -qx 'install ok installed' ||
    { echo "FAIL: wingload is not installed after apt-get"; exit 1; }
# shellcheck disable=SC2016
in_root dpkg-query -W -f='${Package}\n' | sort >"$root.packages-with-wingload.txt"
echo "$(wc -l <"$root.packages-with-wingload.txt") packages installed with it, listed in $root.packages-with-wingload.txt"

echo "== the test's own tools, after the package"
in_root apt-get install -y -qq --no-install-recommends xvfb xdotool imagemagick man-db \
    desktop-file-utils >"$root.tools.log" 2>&1 || { tail -n 20 "$root.tools.log"; echo "FAIL: the test's tools did not install"; exit 1; }
in_root useradd --create-home --shell /bin/bash "$user"
# The check, with the program driver it shares with the tests where it looks for it: laid out
# as in the source tree.
checks=/usr/local/lib/wingload-check
install -D -m 755 "$here/check_installed.sh" "$root$checks/tools/fresh-install/check_installed.sh"
install -D -m 644 -t "$root$checks/tests/support" "$here/../../tests/support/program_driver.sh" \
    "$here/../../tests/support/wait_for.sh"

echo "== as $user"
status=0
# A fresh login: the user's environment, with the UTF-8 locale every Debian system has.
chroot "$root" /usr/bin/env -i LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    su --login "$user" --whitelist-environment=LANG -c "$checks/tools/fresh-install/check_installed.sh" || status=$?
echo "screenshots: $root/home/$user/fresh-install/"
exit "$status"
