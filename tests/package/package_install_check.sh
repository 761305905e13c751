#!/usr/bin/env bash
# Runs the package's installed-package tests (debian/tests, autopkgtest) in a
# fresh, minimal Debian 12 (bookworm) made with debootstrap, as a new user's
# machine would be: autopkgtest installs the package there with apt, which
# resolves its dependencies from the mirror this machine's apt uses, and
# then starts the game from its menu entry on X11 (Xvfb) and on Wayland
# (weston) and checks its window and its record, as an ordinary user. On this machine instead,
# `autopkgtest build-package/numapp_*_amd64.deb . -- null` runs the same tests.
#
# Needs root (debootstrap, chroot, mounts), autopkgtest and debootstrap, and
# the network to the mirror, so it is not part of ctest. Usage:
#   tests/package/package_install_check.sh [path/to/numapp_1.0_amd64.deb]
# (default: the package ./numapp.sh package makes). MIRROR=url overrides the
# mirror; KEEP_ROOT=1 keeps the system for a look afterwards.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
deb=${1:-$(echo "$here"/build-package/numapp_*_amd64.deb)}
[ -f "$deb" ] || { echo "no package at $deb: run ./numapp.sh package first" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "debootstrap and chroot need root" >&2; exit 2; }
for tool in debootstrap autopkgtest; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (apt-get install $tool)" >&2; exit 2; }
done

# The first bookworm mirror in apt's sources, one-line or deb822 format.
debian_mirror() {
    local sources=() file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && sources+=("$file")
    done
    [ ${#sources[@]} -gt 0 ] || return 0
    awk '
        FNR == 1 { uris = ""; suites = "" }
        $1 == "deb" && $3 == "bookworm" { print $2; exit }
        $1 == "URIs:" { uris = $2 }
        $1 == "Suites:" { suites = $0 }
        /^[[:space:]]*$/ { uris = ""; suites = "" }
        uris != "" && suites ~ /[[:space:]]bookworm([[:space:]]|$)/ { print uris; exit }
    ' "${sources[@]}"
}
mirror=${MIRROR:-$(debian_mirror)}
[ -n "$mirror" ] || { echo "no bookworm mirror in /etc/apt/sources.list*; set MIRROR" >&2; exit 2; }

root=$(mktemp -d /var/tmp/numapp-chroot.XXXXXX)
chmod 755 "$root"  # the new system's /, which its users must be able to enter
mounted=()
cleanup() {
    local point
    for point in "${mounted[@]}"; do umount -l "$point" 2>/dev/null || true; done
    if [ "${KEEP_ROOT:-0}" = 1 ]; then
        echo "the system is kept in $root"
    else
        rm -rf --one-file-system "$root"
    fi
}
trap cleanup EXIT

echo "== debootstrap bookworm from $mirror into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 30 "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
for point in proc dev; do
    case $point in
    proc) mount -t proc proc "$root/proc" ;;
    dev) mount --bind /dev "$root/dev" ;;
    esac
    mounted=("$root/$point" "${mounted[@]}")
done

# The tests run as an ordinary user, as a player would start the game.
chroot "$root" useradd --create-home player
echo "== autopkgtest of $(basename "$deb") in the new system, as user player"
autopkgtest --user=player "$deb" "$here" -- chroot "$root"
echo "== the package installs and starts on a fresh Debian 12"
