#!/usr/bin/env bash
# The message box tests of app_test again, on an X server of their own with
# GTK's platform theme loaded as on GNOME and XFCE: the theme would put
# いいえ before はい and bring the desktop's icons and font.
set -euo pipefail

app_test=$(realpath "${1:?usage: themed_box_test.sh path/to/app_test}")

# shellcheck source=tests/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../xvfb.sh"
start_xvfb || exit 1

# Under the sanitizers, allocations are unwound whole, so that the leaks of
# GTK's own start (see tests/leak_suppressions.txt) show GTK in their stacks.
[ -z "${ASAN_OPTIONS:-}" ] || export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"

# The theme takes GTK's icon theme, Adwaita unless configured otherwise;
# app_test checks that it did, so a theme that failed to load fails.
(cd "$work" && env -u XDG_CONFIG_HOME HOME="$work" QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=gtk3 \
    XDG_CURRENT_DESKTOP=GNOME NUMAPP_EXPECTED_ICON_THEME=Adwaita \
    "$app_test" messageBoxIsTheGamesOwn realMessageBox)
