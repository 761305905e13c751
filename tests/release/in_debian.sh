#!/usr/bin/env bash
# Runs the README's commands, `./numapp.sh package` and `./numapp.sh test`,
# from a copy of this tree in a fresh, minimal Debian SUITE (for
# example trixie) made by debootstrap, as an ordinary user with sudo, as a
# new player on that release would. The new system is made from the Debian
# mirror this machine's own apt sources name, and everything the commands
# install comes from there too.
#
# Needs root (debootstrap, chroot, mounts), debootstrap, and the network to
# the mirror. Usage:
#   sudo tests/release/in_debian.sh [options] SUITE
# Options:
#   --cache DIR   keep the downloaded .debs in DIR (debootstrap's and apt's),
#                 so that a second run downloads nothing it already has
#   --keep        keep the new system afterwards, for a look
#   --in DIR      make the new system in a scratch folder under DIR
#                 (default: $TMPDIR, else /var/tmp)
# MIRROR=url overrides the mirror read from apt's sources.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
usage="usage: $0 [--cache DIR] [--keep] [--in DIR] SUITE"
cache="" keep=0 parent=${TMPDIR:-/var/tmp} suite=""
while [ $# -gt 0 ]; do
    case $1 in
    --cache) cache=$(realpath -m "${2:?$usage}"); shift 2 ;;
    --keep) keep=1; shift ;;
    --in) parent=$(realpath -m "${2:?$usage}"); shift 2 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) [ -z "$suite" ] || { echo "$usage" >&2; exit 2; }; suite=$1; shift ;;
    esac
done
[ -n "$suite" ] || { echo "$usage" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "debootstrap, chroot and the mounts need root: sudo $0 ..." >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "debootstrap is not installed (apt-get install debootstrap)" >&2; exit 2; }

# The Debian archive among apt's sources: the address of the first source
# that carries this machine's own release (not its -security or -updates
# suites), from one-line (.list) and deb822 (.sources) files alike. That
# mirror carries every other release as well.
debian_mirror() {
    local release files=() file
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$release" ] || return 0
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] && files+=("$file")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    awk -v release="$release" '
        function carries(suites,   n, i, word) {
            n = split(suites, word, /[[:space:]]+/)
            for (i = 1; i <= n; i++) if (word[i] == release) return 1
            return 0
        }
        # One-line format: deb [options] URI SUITE COMPONENT...
        FILENAME !~ /\.sources$/ && $1 == "deb" {
            i = 2
            if ($i ~ /^\[/) while ($i !~ /\]$/) i++
            if ($i ~ /^\[/ || $i ~ /\]$/) i++
            if ($(i + 1) == release) { print $i; exit }
            next
        }
        # deb822: stanzas of fields, separated by blank lines.
        FILENAME ~ /\.sources$/ {
            if (FNR == 1 || /^[[:space:]]*$/) { types = ""; uris = ""; suites = ""; enabled = "yes" }
            if ($1 == "Types:") types = $0
            if ($1 == "URIs:") uris = $2
            if ($1 == "Suites:") suites = $0
            if ($1 == "Enabled:") enabled = $2
            if (types ~ /[[:space:]]deb([[:space:]]|$)/ && uris != "" && enabled != "no" && carries(suites)) {
                print uris; exit
            }
        }
    ' "${files[@]}"
}
mirror=${MIRROR:-$(debian_mirror)}
[ -n "$mirror" ] || { echo "no Debian mirror found in /etc/apt/sources.list*; set MIRROR=url" >&2; exit 2; }

mkdir -p "$parent"
root=$(mktemp -d "$parent/numapp-$suite.XXXXXX")
chmod 755 "$root"  # the new system's /, which its users must be able to enter
mounted=()
cleanup() {
    local status=$? point
    trap - EXIT INT TERM
    # Innermost first: /dev/pts and /dev/shm before /dev; then whatever a
    # test that was cut short left mounted inside.
    for point in "${mounted[@]}" $(findmnt -rn -o TARGET | grep "^$root/" | sort -r); do
        mountpoint -q "$point" || continue
        umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null ||
            echo "could not unmount $point" >&2
    done
    mounted=()
    if [ "$keep" = 1 ]; then
        echo "== the system is kept in $root (its mounts are undone)"
    elif ! findmnt -R -n -o TARGET | grep -q "^$root/"; then
        rm -rf --one-file-system "$root"
    else
        echo "$root still has mounts, so it is left in place" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

bind() {
    mkdir -p "$root$2"
    mount "${@:3}" "$1" "$root$2"
    mounted=("$root$2" "${mounted[@]}")
}

echo "== debootstrap $suite from $mirror into $root"
bootstrap=(--variant=minbase --include=sudo,ca-certificates)
[ -z "$cache" ] || { mkdir -p "$cache/debootstrap-$suite" "$cache/apt-$suite/partial"; bootstrap+=(--cache-dir="$cache/debootstrap-$suite"); }
debootstrap "${bootstrap[@]}" "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 30 "$root.debootstrap.log"; rm -f "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"

bind proc /proc -t proc
bind sysfs /sys -t sysfs
bind /dev /dev --bind
bind /dev/pts /dev/pts --bind
bind /dev/shm /dev/shm --bind
[ -z "$cache" ] || bind "$cache/apt-$suite" /var/cache/apt/archives --bind

# The network as this machine has it, and its name for sudo's sake.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"

# An ordinary user who may use sudo without a password, as on a desktop
# where the player is an administrator.
chroot "$root" useradd --create-home --shell /bin/bash player
echo 'player ALL=(ALL:ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/player"
chmod 440 "$root/etc/sudoers.d/player"

# The tree as a clone holds it: what git tracks and what it would add,
# without the build trees and the record that .gitignore leaves out.
tree=/home/player/NumApp
mkdir -p "$root$tree"
(cd "$here" && git ls-files -z --cached --others --exclude-standard |
    tar --null --no-recursion -T - -cf -) | tar -C "$root$tree" -xf -
chroot "$root" chown -R player:player "$tree"

# Both commands, the second also when the first fails, so that one run
# tells all that fails on the release. The package first: on a system that
# holds nothing yet but what the package's build needs, its test suite
# (where a test that cannot run fails) shows that its Build-Depends name all
# that the build and the suite use.
failed=()
for command in package test; do
    echo "== ./numapp.sh $command in $suite, as user player"
    chroot "$root" sudo -u player -H -- bash -lc "cd $tree && ./numapp.sh $command" || failed+=("$command")
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "== on a fresh $suite, ./numapp.sh ${failed[*]} failed" >&2
    exit 1
fi
echo "== ./numapp.sh test and ./numapp.sh package pass on a fresh $suite"
