#!/usr/bin/env bash
# Builds the Debian packages twice, as two builders would: from two clones
# of this repository's HEAD commit in two folders of different depth, one after the
# other (so at two times), with different time zones, locales and umasks,
# and compares every .deb of the two builds byte for byte with cmp.
# dpkg-buildpackage takes SOURCE_DATE_EPOCH from debian/changelog, so nothing
# of the build's own time or place may reach a package.
#
# Needs what ./numapp.sh package needs (dpkg-checkbuilddeps tells what is
# missing) and a few minutes; it is not part of ./numapp.sh test. The tests
# are left out of both builds (nocheck): they change nothing in a package.
# Usage: tests/package/reproducible_check.sh [JOBS]   (KEEP=1 keeps the builds)
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
jobs=${1:-4}
scratch=$(mktemp -d)
if [ "${KEEP:-0}" = 1 ]; then
    trap 'echo "the builds are kept in $scratch"' EXIT
else
    trap 'rm -rf "$scratch"' EXIT
fi

# One commit for both, whatever is committed meanwhile.
commit=$(git -C "$here" rev-parse HEAD)
(cd "$here" && dpkg-checkbuilddeps -Pnocheck) ||
    { echo "the build dependencies above are missing: apt-get build-dep $here" >&2; exit 2; }

# build NAME FOLDER TZ LOCALE UMASK: one build, its packages left in FOLDER/..
build() {
    local name=$1 folder=$2
    git clone --quiet --no-local --no-checkout "$here" "$folder"
    git -C "$folder" checkout --quiet --detach "$commit"
    echo "== build $name in $folder at $(date -u +%H:%M:%S) (TZ=$3, LC_ALL=$4, umask $5)"
    (cd "$folder" && umask "$5" && env TZ="$3" LC_ALL="$4" DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
        dpkg-buildpackage -us -uc -b) >"$scratch/$name.log" 2>&1 ||
        { tail -n 30 "$scratch/$name.log"; echo "build $name failed" >&2; exit 1; }
}
build first "$scratch/a/numapp" UTC C.UTF-8 022
build second "$scratch/second/much/deeper/place/numapp" Asia/Tokyo C 002

status=0
for deb in "$scratch"/a/*.deb; do
    other="$scratch/second/much/deeper/place/$(basename "$deb")"
    if cmp "$deb" "$other"; then
        echo "identical: $(basename "$deb") $(sha256sum <"$deb" | cut -d' ' -f1)"
    else
        echo "DIFFERENT: $(basename "$deb"); what differs inside:"
        diff <(dpkg-deb -I "$deb"; dpkg-deb -c "$deb"; dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./md5sums) \
            <(dpkg-deb -I "$other"; dpkg-deb -c "$other"; dpkg-deb --ctrl-tarfile "$other" | tar -xOf - ./md5sums) || true
        status=1
    fi
done
[ "$(find "$scratch/a" -maxdepth 1 -name '*.deb' | wc -l)" -gt 0 ] || { echo "no package was built"; status=1; }
[ "$status" -eq 0 ] && echo "both builds made the same packages"
exit "$status"
