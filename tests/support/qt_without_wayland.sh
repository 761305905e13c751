# shellcheck shell=bash
# Sourced by the shell tests that run the game as on a machine without
# qt6-wayland, whether or not this one has it.
#
#   game_without_qt_wayland GAME PLATFORMS DIR
#       copies GAME into DIR beside a qt.conf, which Qt reads from the
#       program's own folder, pointing Qt at a plugin folder in DIR that
#       holds the plugins of PLATFORMS/.. (Qt's platforms folder) as
#       symbolic links, less the Wayland platforms; prints the copy's path.
#   has_qt_wayland PLATFORMS
#       true when Qt's Wayland platform plugin is installed.

has_qt_wayland() {
    compgen -G "$1/libqwayland-*.so" >/dev/null
}

game_without_qt_wayland() {
    local game=$1 platforms=$2 dir=$3 plugin
    mkdir -p "$dir/plugins/platforms"
    for plugin in "$platforms"/../*; do
        [ "$(basename "$plugin")" = platforms ] || ln -s "$(realpath "$plugin")" "$dir/plugins/"
    done
    for plugin in "$platforms"/*; do
        case $(basename "$plugin") in
        libqwayland*) ;;
        *) ln -s "$(realpath "$plugin")" "$dir/plugins/platforms/" ;;
        esac
    done
    cp "$game" "$dir/numapp"
    printf '[Paths]\nPlugins=%s\n' "$dir/plugins" >"$dir/qt.conf"
    echo "$dir/numapp"
}
