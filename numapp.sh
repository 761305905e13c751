#!/usr/bin/env bash
# Sets up a Debian machine for NumApp, builds it, and then either starts the
# game (./numapp.sh run) or runs the whole test suite (./numapp.sh test).
# Installs only the Debian packages that are missing, through sudo when not root.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/build"

build_packages=(g++ cmake make qt6-base-dev fonts-ipafont-gothic)
test_packages=(xvfb xauth xdotool x11-utils libx11-dev desktop-file-utils appstream
               dbus at-spi2-core python3-pyatspi)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

build_all() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" --parallel "$(nproc)"
}

case "${1:-}" in
run)
    install_missing "${build_packages[@]}"
    build_all
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "Built $build/windows/numapp, but there is no display to start it on." >&2
        exit 1
    fi
    # The record NumApp.dat is kept in the directory the game is started from.
    exec "$build/windows/numapp"
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    build_all
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
