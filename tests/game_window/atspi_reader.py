"""Reads the running game through AT-SPI, as a screen reader does, presses
keys with xdotool and checks that the digit boxes' names and the result box
follow, and that each change is announced as a name-change event.

Usage: atspi_reader.py DISPLAY GAME_PID
Exit status 0 on success, 1 on a failed check."""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

display, game_pid = sys.argv[1], int(sys.argv[2])
TITLE = "数あてゲーム"
PATIENCE = 20.0  # seconds to wait for the game to show a change

announced = []


def on_name_change(event):
    announced.append(event.source.name if event.source else None)




def pump():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(condition, what):
    """Polls until condition() is true; fails with `what` when it never is."""
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        pump()
        try:
            value = condition()
        except Exception:  # the tree is still being built
            value = None
        if value:
            return value
        time.sleep(0.05)
    sys.exit(f"FAIL: {what}")


def game_window():
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != game_pid:
            continue
        for child in app:
            if child is not None and child.name == TITLE:
                return child
    return None


def children(window, role):
    return [child for child in window if child is not None and child.getRole() == role]


def box_names(window):
    return [label.name for label in children(window, pyatspi.ROLE_LABEL) if "桁目" in label.name]


def result_name(window):
    names = [label.name for label in children(window, pyatspi.ROLE_LABEL) if label.name.startswith("結果 ")]
    return names[0] if names else None


def expect(window, boxes, result=None):
    wait_for(lambda: box_names(window) == boxes and (result is None or result_name(window) == result),
             f"boxes {boxes} result {result}; read {box_names(window)} {result_name(window)}")
    print("read:", " | ".join(boxes), "|", result_name(window))


def press(*keys):
    subprocess.run(["xdotool", "key", "--delay", "20", *keys], check=True,
                   env={"DISPLAY": display, "PATH": "/usr/bin:/bin"})


window = wait_for(game_window, f"no window {TITLE!r} in the AT-SPI tree")
# Listened for only now: the accessibility bus is surely up once the game is on it.
pyatspi.Registry.registerEventListener(on_name_change, "object:property-change:accessible-name")
expect(window, ["1桁目 0", "2桁目 0", "3桁目 0", "4桁目 0"], "結果 ? ? ? ?")

buttons = {button.name for button in children(window, pyatspi.ROLE_PUSH_BUTTON)}
for spoken in ["入れ替え", "プラス１", "マイナス１", "TRY", "１", "０"]:
    if spoken not in buttons:
        sys.exit(f"FAIL: no button named {spoken!r}; buttons {sorted(buttons)}")
lists = [item.name for item in children(window, pyatspi.ROLE_LIST)]
if lists != ["はずれデータ"]:
    sys.exit(f"FAIL: the history list reads {lists}")

wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                     env={"DISPLAY": display, "PATH": "/usr/bin:/bin"},
                     capture_output=True, text=True, check=True).stdout.split()[0]
subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True,
               env={"DISPLAY": display, "PATH": "/usr/bin:/bin"})

announced.clear()
press("Right", "Right", "7")
expect(window, ["1桁目 0", "2桁目 7 選択中", "3桁目 0", "4桁目 0"])
press("shift+Left")
expect(window, ["1桁目 0", "2桁目 7 選択中", "3桁目 0", "4桁目 0 マーク"])
press("s")
expect(window, ["1桁目 0", "2桁目 0 選択中", "3桁目 0", "4桁目 7 マーク"])
wait_for(lambda: "4桁目 7 マーク" in announced, f"no name change announced; heard {announced}")

# The secret is unknown here: a board without repeats is scored, and, unless
# it happens to be the secret, listed in the history.
def try_board(*keys):
    press(*keys)
    result = wait_for(lambda: result_name(window) not in (None, "結果 ? ? ? ?") and result_name(window),
                      "the result box did not change after T")
    print("result:", result)
    wait_for(lambda: result in announced, f"the result was not announced; heard {announced}")
    return result


result = try_board("Left", "1", "Right", "2", "Right", "3", "Right", "4", "t")
if result == "結果 大当り":
    expect(window, [f"{p}桁目 {p} 正解の数字" for p in range(1, 5)])
    # Won at once, so no board can be tried twice in this round. 次のゲーム,
    # last in the tab order, starts the next one, unasked as this one is over.
    press("shift+Tab", "space")
    expect(window, ["1桁目 0", "2桁目 0", "3桁目 0", "4桁目 0"], "結果 ? ? ? ?")
    announced.clear()
    result = try_board("Right", "1", "Right", "2", "Right", "3", "Right", "4", "t")
    if result == "結果 大当り":
        sys.exit("FAIL: 1234 was the secret of two rounds running; no board was tried twice")
if not result.endswith("H"):
    sys.exit(f"FAIL: the result box reads {result!r}")
expect(window, ["1桁目 1", "2桁目 2", "3桁目 3", "4桁目 4"])

# The same board again scores the same, and is heard again all the same.
press("t")
score = result[len("結果 "):]
lines = [f"【{n}】1234   {score}" for n in (1, 2)]
wait_for(lambda: [item.name for item in children(window, pyatspi.ROLE_LIST)[0]] == lines,
         f"the history does not read {lines}")
print("history:", " | ".join(lines))
wait_for(lambda: announced.count(result) == 2, f"the repeated result was not announced; heard {announced}")
print("OK")
