#!/usr/bin/env bash
# Plays the built game as a blind player does: with Debian's own screen
# reader, Orca, on an Xvfb display and a D-Bus session and accessibility bus
# of the test's own, with speech-dispatcher speaking through espeak-ng into an
# ALSA null device. orca_player.py presses the keys with xdotool and listens
# to what Orca says, read from Orca's log of its speech. Orca runs first
# before the game is started, then again after it.
# With "voice", Orca speaks Japanese with Open JTalk instead, set up as the
# README tells a player, and the player checks the sound Open JTalk makes of
# the game's window and of a result (see below). It needs the network to
# Debian's mirror.
# Fails, naming what is missing, when Orca or a part it needs is not
# installed.
set -euo pipefail

game=$(realpath "${1:?usage: orca_test.sh path/to/numapp [voice]}")
voice=${2:-}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Debian's own interpreter, which Orca and its Python modules are made for.
python=/usr/bin/python3
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
espeak_module=
for candidate in /usr/lib/speech-dispatcher-modules/sd_espeak-ng \
                 /usr/lib/x86_64-linux-gnu/speech-dispatcher-modules/sd_espeak-ng; do
    [ -x "$candidate" ] && espeak_module=$candidate && break
done
missing=()
command -v Xvfb >/dev/null || missing+=("Xvfb (xvfb)")
command -v dbus-run-session >/dev/null || missing+=("dbus-run-session (dbus)")
command -v xdotool >/dev/null || missing+=("xdotool")
[ -n "$launcher" ] || missing+=("at-spi-bus-launcher (at-spi2-core)")
[ -x /usr/bin/orca ] || missing+=("orca")
command -v speech-dispatcher >/dev/null || missing+=("speech-dispatcher")
[ -n "$espeak_module" ] || missing+=("the espeak-ng module of speech-dispatcher (speech-dispatcher-espeak-ng)")
if [ -x "$python" ]; then
    for module in pyatspi speechd orca; do
        "$python" -c "import $module" 2>/dev/null || missing+=("the Python module $module")
    done
else
    missing+=("$python (python3)")
fi
if [ -n "$voice" ]; then
    command -v open_jtalk >/dev/null || missing+=("open_jtalk (open-jtalk)")
    [ -d /var/lib/mecab/dic/open-jtalk/naist-jdic ] || missing+=("open-jtalk-mecab-naist-jdic")
    command -v sox >/dev/null || missing+=("sox")
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "not installed: ${missing[*]}"
    exit 1  # a test that cannot run fails
fi

# shellcheck source=tests/xvfb.sh
. "$here/../xvfb.sh"
session_pid=
# Everything the session starts (the buses, the registry, speech-dispatcher,
# Orca, the games) is in the session's own process group. Orca ignores a
# plain kill while its buses go away, so the group is killed outright.
stop_session() {
    if [ -n "$session_pid" ]; then
        kill -KILL -- "-$session_pid" 2>/dev/null || true
        wait "$session_pid" 2>/dev/null || true
        session_pid=
    fi
}
wm_pid=
# A game's sanitizer report is let finish before its session is killed.
trap 'await_sanitizer_reports; stop_session; stop "$wm_pid"; cleanup' EXIT
start_xvfb || exit 1

# The Japanese voice, as the README sets it up for a player: Open JTalk as
# the "open-jtalk" module of speech-dispatcher, Debian's dictionary and HTS
# voice, and Orca's language set to Japanese. espeak-ng stays the default
# module: speech-dispatcher takes Open JTalk for Japanese only.
# The voice's package is in Debian's contrib section, which the machine's apt
# sources may leave out. apt fetches it from the mirror and suite those
# sources name for this release, with sources, lists and cache of the test's
# own, and it is unpacked into the test's folder: the machine's apt and dpkg
# stay as they are.
fetch_voice() {
    local apt="$work/apt" release mirror options
    release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    # shellcheck disable=SC2016  # apt's own format, not the shell's
    mirror=$(apt-get indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE)' |
             awk -v release="$release" '$1 == "deb" && $3 == release { print $2; exit }')
    [ -n "$mirror" ] || { echo "apt's sources name no Debian mirror for ${release:-this release}"; return 1; }
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$work/voice-package"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $release contrib" >"$apt/sources.list"
    options=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
             -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
    if ! (cd "$apt" && apt-get "${options[@]}" update && apt-get "${options[@]}" download "$1") >"$apt/log" 2>&1; then
        echo "apt could not fetch $1 from $mirror $release contrib:"
        cat "$apt/log"
        return 1
    fi
    dpkg-deb -x "$apt/$1"_*.deb "$work/voice-package"
}
# The module's settings are the shipped file's, with the voice where it was
# unpacked and the sound kept instead of played ($PLAY_COMMAND): each
# utterance in a folder of its own under $work/spoken, with the command that
# made it (the command line of the shell the module runs it in, $$), which
# holds the text the module was given. That file is written once the sound
# is whole.
japanese_voice() {
    local config="$1/.config/speech-dispatcher" keep
    fetch_voice hts-voice-nitech-jp-atr503-m001 || return 1
    mkdir -p "$work/spoken" "$1/.local/share/orca"
    keep="{ utterance=\$(mktemp -d -p $work/spoken); cat >\$utterance/sound.wav; cat /proc/\$\$/cmdline >\$utterance/command; }"
    sed -e "s| /usr/share/hts-voice/| $work/voice-package/usr/share/hts-voice/|" -e "s|\\\$PLAY_COMMAND|$keep|" \
        "$here/../../packaging/open-jtalk-generic.conf" >"$config/modules/open-jtalk-generic.conf"
    cat >>"$config/speechd.conf" <<'EOF'
AddModule "open-jtalk" "sd_generic" "open-jtalk-generic.conf"
LanguageDefaultModule "ja" "open-jtalk"
EOF
    # Orca's preferences, Voice, Language: Japanese; Echo, key echo off (see
    # the README: Debian 13's generic module can die on a key Orca echoes,
    # and the game's words then go to espeak-ng).
    cat >"$1/.local/share/orca/user-settings.conf" <<'EOF'
{"general": {"voices": {"default": {"family": {"lang": "ja"}}}, "enableKeyEcho": false},
 "profiles": {"default": {"profile": ["Default", "default"], "enableKeyEcho": false,
                          "voices": {"default": {"family": {"lang": "ja"}}}}},
 "pronunciations": {}, "keybindings": {}}
EOF
}

# A home of the test's own: Orca's settings, the desktop's accessibility
# setting (dconf) and speech-dispatcher's configuration start from nothing.
# espeak-ng speaks through ALSA into the null device: speech-dispatcher's
# usual output, PulseAudio, blocks when no sound server runs.
home="$work/home"
mkdir -p "$home/.config/speech-dispatcher/modules" "$work/speechd"
mkdir -m 700 "$work/runtime"
cat >"$home/.asoundrc" <<'EOF'
pcm.!default { type null }
EOF
cat >"$home/.config/speech-dispatcher/speechd.conf" <<'EOF'
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
EOF
touch "$home/.config/speech-dispatcher/modules/espeak-ng.conf"  # the module's own defaults
[ -z "$voice" ] || japanese_voice "$home" || exit 1

# Under a window manager when one is installed, as on a desktop; neither the
# game nor Orca needs one.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if command -v openbox >/dev/null && command -v xprop >/dev/null; then
    HOME="$home" openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    wait_for wm_ready || { echo "openbox did not start"; cat "$work/wm.log"; exit 1; }
    echo "under openbox"
fi

# Inside a private session bus: the accessibility bus launcher and
# speech-dispatcher, then the player, which starts Orca and the games. The
# player's status is the test's.
# shellcheck disable=SC2317  # run by name through bash -c below
session() {
    "$launcher" &
    speech-dispatcher --run-single --timeout 0 --config-dir "$XDG_CONFIG_HOME/speech-dispatcher" \
        --socket-path "$XDG_RUNTIME_DIR/speechd.sock" --log-dir "$work/speechd" \
        >"$work/speechd/stdout.log" 2>&1 &
    timeout 560 "$python" "$here/orca_player.py" "$game" "$work" ${voice:+"$voice"}
}
export -f session
export launcher game python here work voice
status=0
# The game is started without any of the variables that switch Qt's
# accessibility on: it has to find the accessibility bus by itself.
env -u QT_ACCESSIBILITY -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON -u AT_SPI_BUS_ADDRESS -u NO_AT_BRIDGE \
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
    SPEECHD_ADDRESS="unix_socket:$work/runtime/speechd.sock" \
    LC_ALL=C.UTF-8 LANG=C.UTF-8 DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    setsid dbus-run-session -- bash -c session >"$work/session.log" 2>&1 &
session_pid=$!
wait "$session_pid" || status=$?
stop_session
grep -v -e 'Failed to set fd limit' -e 'XDG_RUNTIME_DIR' "$work/session.log" || true
if [ "$status" -ne 0 ]; then
    for log in "$work"/game-*.log "$work/speechd/stdout.log"; do
        [ -s "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
    done
    for log in "$work"/orca-*.log; do
        [ -s "$log" ] && { echo "--- the end of $(basename "$log")"; tail -n 60 "$log"; }
    done
fi
# ORCA_TEST_LOGS=DIR keeps Orca's, the games' and speech-dispatcher's logs.
if [ -n "${ORCA_TEST_LOGS:-}" ]; then
    mkdir -p "$ORCA_TEST_LOGS"
    cp -r "$work"/*.log "$work/speechd" "$ORCA_TEST_LOGS"/ 2>/dev/null || true
fi
exit "$status"
