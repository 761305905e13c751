#!/usr/bin/env bash
# Sets up a Debian machine for NumApp, builds it, and then either starts the
# game (./numapp.sh run), runs the whole test suite (./numapp.sh test) or makes
# the Debian packages and checks them with lintian (./numapp.sh package).
# Installs only the Debian packages that are missing, through sudo when not root.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/build"
configure=()

build_packages=(g++ cmake make qt6-base-dev libfontconfig-dev libxcb1-dev fonts-ipafont-gothic)
test_packages=(xvfb xauth xdotool x11-utils libx11-dev libxext-dev desktop-file-utils appstream
               appstream-compose imagemagick librsvg2-bin librsvg2-common dbus at-spi2-core
               python3-pyatspi fonts-dejavu-core libglib2.0-bin qt6-wayland weston
               'libweston-14-dev|libweston-10-dev' pkgconf locales man-db sudo)
# Qt's GTK platform theme, as GNOME and XFCE load it (themed_box_test), and
# the window managers the game is checked under (window_manager_test,
# kwin_wayland_test; KWin is the heavy one, some 140 packages of KDE's
# libraries; gnome_shell_test: GNOME Shell with XWayland and the settings
# daemon that serves X11 programs, some 100).
test_packages+=(qt6-gtk-platformtheme xfwm4 openbox kwin-x11 kwin-style-breeze kwin-wayland
                gnome-shell gnome-settings-daemon xwayland)
# The screen reader orca_test plays the game with by ear, its voice, and the
# Japanese voice orca_voice_test hears it with (which fetches the HTS voice
# itself from contrib).
test_packages+=(orca speech-dispatcher speech-dispatcher-espeak-ng python3-speechd
                open-jtalk open-jtalk-mecab-naist-jdic sox)
# The Japanese input method input_method_test plays the game under.
test_packages+=(ibus ibus-mozc)
package_packages=(dpkg-dev debhelper lintian devscripts)

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The first of the alternatives "a|b|..." that is installed, else the first
# that the release's archive has (weston's development files carry its
# version in their name, and each release has its own).
pick_alternative() {
    local alternatives package
    IFS='|' read -ra alternatives <<<"$1"
    for package in "${alternatives[@]}"; do
        installed "$package" && { echo "$package"; return; }
    done
    for package in "${alternatives[@]}"; do
        [ -n "$(apt-cache policy "$package" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -vx '(none)')" ] &&
            { echo "$package"; return; }
    done
    echo "${alternatives[0]}"  # none: apt names it in its error
}

# Installs those of the given packages (or alternatives "a|b") that are
# missing, without their recommends: the lists name all they need.
install_missing() {
    local missing=() package
    for package in "$@"; do
        case $package in
        *'|'*) installed "$(pick_alternative "$package")" || missing+=("$package") ;;
        *) installed "$package" || missing+=("$package") ;;
        esac
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    local chosen=()
    for package in "${missing[@]}"; do chosen+=("$(pick_alternative "$package")"); done
    echo "Installing: ${chosen[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${chosen[@]}"
}

# Runs a command with its output kept in a log, shown only when it fails.
quietly() {
    local log=$1
    shift
    "$@" >"$log" 2>&1 || { local status=$?; cat "$log" >&2; return "$status"; }
}

# Configures the tree with the given options, its messages kept in the tree's
# configure.log (shown only on failure).
configure_tree() {
    mkdir -p "$build"
    quietly "$build/configure.log" cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# Builds the given targets, or everything when none is given.
build_targets() {
    cmake --build "$build" --parallel "$(nproc)" ${1:+--target "$@"}
}

# Every hardening feature in the game as packaged. Control-flow protection
# (-fcf-protection) marks a program only when every object linked into it is
# marked, and the C library's own startup files on Debian 12 and 13 are not:
# there hardening-check cannot find it in any program, so the compiler's
# record of its options in the game's debugging information is read instead,
# for each compilation unit of the game (the system's startup files carry
# none), with stack clash protection, which hardening-check can find in a
# function with a large frame only.
check_hardening() {
    local tree=$1 source=$2 game options=() missing usage
    rm -rf "$tree/unpacked"
    dpkg-deb -x "$(echo "$tree"/numapp_*.deb)" "$tree/unpacked"
    readelf -n "$(echo /usr/lib/*/Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK' || options=(--nocfprotection)
    # Debian 13's hardening-check asks every program for arm64's branch
    # protection (BTI, PAC), which exists on arm64 only.
    usage=$(hardening-check --help 2>&1 || true)
    if [ "$(dpkg --print-architecture)" != arm64 ] && grep -q nobranchprotection <<<"$usage"; then
        options+=(--nobranchprotection)
    fi
    hardening-check "${options[@]}" "$tree"/unpacked/usr/games/numapp ||
        { echo "hardening-check found a hardening feature missing" >&2; exit 1; }
    rm -rf "$tree/unpacked"
    game=$(echo "$source"/obj-*/app/numapp)
    missing=$(readelf --debug-dump=info "$game" | sed -n 's/.*DW_AT_producer *: *//p' |
        grep -v -e '-fstack-clash-protection.*-fcf-protection' -e '-fcf-protection.*-fstack-clash-protection' || true)
    [ -z "$missing" ] || { echo "compiled without stack clash or control-flow protection: $missing" >&2; exit 1; }
}

# The Debian packages, source and binary, made by dpkg-buildpackage from a
# copy of this tree in build-package/ (dpkg-buildpackage writes beside the
# tree it builds), then checked by lintian. The package's build dependencies
# are installed first when any is missing.
make_package() {
    local tree="$here/build-package" source
    source="$tree/numapp"
    if ! (cd "$here" && dpkg-checkbuilddeps 2>/dev/null); then
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" apt-get update
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y --no-install-recommends "$here"
    fi
    rm -rf "$tree"
    mkdir -p "$source"
    tar -C "$here" --exclude-vcs --exclude='./build*' --exclude=NumApp.dat -cf - . | tar -C "$source" -xf -
    # As many jobs as there are processors to use, for the build and the tests.
    (cd "$source" && dpkg-buildpackage -us -uc -Jauto)
    # The package follows Debian Policy 4.7.2, which Debian 13's lintian asks
    # for; Debian 12's knows the Policy only up to 4.6.2 and warns of any
    # newer Standards-Version (newer-standards-version). That warning is
    # about lintian, not the package, so it is left out where this lintian
    # does not know the package's Policy; an override in the package would
    # be reported as unused by Debian 13's.
    local standards quiet_tags=()
    standards=$(sed -n 's/^Standards-Version: *//p' "$source/debian/control")
    grep -qE "\"version\" *: *\"${standards//./\\.}(\\.0)?\"" /usr/share/lintian/data/debian-policy/releases.json ||
        quiet_tags=(--suppress-tags newer-standards-version)
    lintian -I -E --pedantic "${quiet_tags[@]}" --fail-on error,warning,info,pedantic,experimental "$tree"/numapp_*.changes ||
        { echo "lintian found problems in $tree" >&2; exit 1; }
    check_hardening "$tree" "$source"
    ls "$tree"/*.deb "$tree"/*.dsc
}

case "${1:-}" in
run)
    install_missing "${build_packages[@]}"
    # Only the game: a tree made here leaves the tests and the benchmarks out
    # (and the packages only they need), one that `test` made keeps them.
    # Configured once; the build configures again by itself when a
    # CMakeLists.txt changes. Its output is shown only when it fails.
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "Building the game in $build (the first time only)..."
        configure_tree -DBUILD_TESTING=OFF
    fi
    quietly "$build/build.log" build_targets numapp
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "Built $build/app/numapp, but there is no display to start it on." >&2
        exit 1
    fi
    # The record NumApp.dat is kept in the directory the game is started from.
    exec "$build/app/numapp"
    ;;
test)
    case "${2:-}" in
    "") ;;
    --sanitize)
        # The whole suite again in a tree of its own, every target built with
        # AddressSanitizer and UndefinedBehaviorSanitizer: a report fails it.
        build="$here/build-sanitize"
        configure=(-DNUMAPP_SANITIZE=ON)
        ;;
    *)
        echo "usage: $0 test [--sanitize]" >&2
        exit 2
        ;;
    esac
    install_missing "${build_packages[@]}" "${test_packages[@]}"
    configure_tree -DBUILD_TESTING=ON "${configure[@]}"
    build_targets
    ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
    ;;
package)
    install_missing "${build_packages[@]}" "${package_packages[@]}"
    make_package
    ;;
*)
    echo "usage: $0 run|test [--sanitize]|package" >&2
    exit 2
    ;;
esac
