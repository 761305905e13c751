#!/usr/bin/env bash
# Installs the Debian package into a fresh, minimal Debian 12 (bookworm) made
# with debootstrap, as a new user would get it: apt resolves its dependencies
# from the mirror this machine's apt uses. Then, as an ordinary user with an
# empty home, it starts the command of the package's menu entry on an Xvfb
# inside that system and checks that the game window appears, with the entry's
# window class, and that the record is made in ~/.local/share/numapp.
#
# Needs root (debootstrap, chroot, mounts) and the network to the mirror, so it
# is not part of ctest. Usage:
#   tests/package/package_install_check.sh [path/to/numapp_1.0_amd64.deb]
# (default: the package ./numapp.sh package makes). MIRROR=url overrides the
# mirror; KEEP_ROOT=1 keeps the system for a look afterwards.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
deb=${1:-$(echo "$here"/build-package/numapp_*_amd64.deb)}
[ -f "$deb" ] || { echo "no package at $deb: run ./numapp.sh package first" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "debootstrap and chroot need root" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "debootstrap is not installed (apt-get install debootstrap)" >&2; exit 2; }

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

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }

echo "== apt install $(basename "$deb") and xvfb"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "/tmp/$(basename "$deb")" xvfb x11-utils >"$root/tmp/apt.log" || { tail -n 30 "$root/tmp/apt.log"; exit 1; }
in_root dpkg -s numapp | sed -n 's/^\(Version\|Depends\): /  \1: /p'

in_root useradd --create-home player
cat >"$root/tmp/menu-start.sh" <<'EOF'
#!/bin/sh
# Runs inside the new system as the player: the menu entry's command on a
# private Xvfb, then the checks.
set -u
id=io.github.numapp.NumApp
entry=/usr/share/applications/$id.desktop
command=$(sed -n 's/^Exec=//p' "$entry")
class=$(sed -n 's/^StartupWMClass=//p' "$entry")
echo "entry's command: $command"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>/tmp/display 2>/tmp/xvfb.log &
xvfb=$!
tries=0
until [ -s /tmp/display ] || [ $tries -ge 200 ]; do sleep 0.1; tries=$((tries + 1)); done
DISPLAY=:$(head -n1 /tmp/display)
export DISPLAY

cd /
$command >/tmp/game.log 2>&1 &
game=$!
tries=0
until xwininfo -root -tree 2>/dev/null | grep -qF "(\"numapp\" \"$class\")" || [ $tries -ge 200 ]; do
    sleep 0.1
    tries=$((tries + 1))
done

status=0
window=$(xwininfo -root -tree | grep -F "(\"numapp\" \"$class\")" | head -n1)
if [ -n "$window" ]; then
    echo "window: $window"
else
    echo "FAIL: no window of class $class appeared"
    cat /tmp/game.log
    status=1
fi
record=$HOME/.local/share/numapp/NumApp.dat
if [ -f "$record" ]; then
    echo "record: $record, $(stat -c %s "$record") bytes, folder mode $(stat -c %a "${record%/*}")"
else
    echo "FAIL: no $record"
    status=1
fi
kill $game $xvfb 2>/dev/null
wait $game $xvfb 2>/dev/null
exit $status
EOF
chmod 755 "$root/tmp/menu-start.sh"

echo "== the menu entry's command as user player, on Xvfb in the new system"
chroot --userspec=player:player "$root" env -i HOME=/home/player PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
    LC_ALL=C.UTF-8 /tmp/menu-start.sh
echo "== the package installs and starts on a fresh Debian 12"
