#!/usr/bin/env bash
# Plays the built game as a blind player does: with Debian's own screen
# reader, Orca, on an Xvfb display and a D-Bus session and accessibility bus
# of the test's own, with speech-dispatcher speaking through espeak-ng into an
# ALSA null device. orca_player.py presses the keys with xdotool and listens
# to what Orca says, read from Orca's log of its speech. Orca runs first
# before the game is started, then again after it.
# Fails, naming what is missing, when Orca or a part it needs is not
# installed.
set -euo pipefail

game=$(realpath "${1:?usage: orca_test.sh path/to/numapp}")
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
missing=1  # a test that cannot run fails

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
if [ ${#missing[@]} -gt 0 ]; then
    echo "not installed: ${missing[*]}"
    exit $missing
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
    timeout 560 "$python" "$here/orca_player.py" "$game" "$work"
}
export -f session
export launcher game python here work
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
# The Japanese voice the README sets up, Open JTalk through speech-dispatcher's
# generic module: the module's own command speaks one of the game's results,
# as Orca's log has it, into a file, which must hold sound and not silence.
# The HTS voice it needs is in Debian's contrib section, so this is checked
# only where it is installed.
jtalk_conf="$here/../../packaging/open-jtalk-generic.conf"
jtalk_voice=$(sed -n 's/.* -m \([^ ]*\) .*/\1/p' "$jtalk_conf")
if [ "$status" -eq 0 ] && [ -f "$jtalk_voice" ] && command -v open_jtalk >/dev/null && command -v sox >/dev/null; then
    result=$(grep -oh "SPEECH OUTPUT: '\(notification \)\?結果 1回目 [^']*'" "$work"/orca-*.log | head -n 1 |
             sed "s/^SPEECH OUTPUT: '\(notification \)\?//; s/\.\?'\$//")
    # The command as the module runs it, with the sound kept instead of played.
    synth=$(sed -n 's/^GenericExecuteSynth "\(.*\)"$/\1/p' "$jtalk_conf" | sed "s/\\\\'/'/g")
    synth=${synth//\$PLAY_COMMAND/cat >$work/jtalk.wav}
    bash -c "${synth//\$DATA/$result}" || status=1
    rms=$(sox "$work/jtalk.wav" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')
    if [ -z "$result" ] || ! awk -v rms="${rms:-0}" 'BEGIN { exit !(rms > 0.01) }'; then
        echo "FAIL: Open JTalk made no sound of ${result:-no result in the log}: RMS ${rms:-none}"
        status=1
    else
        echo "ok: Open JTalk speaks the game's '$result' (RMS amplitude $rms)"
    fi
fi
# ORCA_TEST_LOGS=DIR keeps Orca's, the games' and speech-dispatcher's logs.
if [ -n "${ORCA_TEST_LOGS:-}" ]; then
    mkdir -p "$ORCA_TEST_LOGS"
    cp -r "$work"/*.log "$work/speechd" "$ORCA_TEST_LOGS"/ 2>/dev/null || true
fi
exit "$status"
