"""Plays the game as a blind player does, by listening only: keys pressed
with xdotool, and what Orca says read from its log of the speech it sends to
speech-dispatcher. Every key the game answers must be followed by the words
the player needs, and by nothing said twice.

Orca is started first and the game after it; then a new game is started
with no screen reader running and Orca after it. Each time two whole rounds
are played: one won, by narrowing down the secret from the results heard, and
one lost, whose spoken secret must agree with every result heard.

With "voice", Orca speaks through Open JTalk (orca_test.sh sets it up), and
the game's window as it opens and a result must be heard as sound.

Usage: orca_player.py GAME WORK [voice]   (run inside the test's D-Bus session)
Exit status 0 when everything was said, 1 otherwise."""

import itertools
import os
import re
import subprocess
import sys
import time

game, work = sys.argv[1], sys.argv[2]
voice = sys.argv[3:] == ["voice"]
here = os.path.dirname(os.path.abspath(__file__))
TITLE = "数あてゲーム"
PATIENCE = 20.0  # seconds to wait for Orca to say something
# A player presses the next key once Orca has finished: when its log has
# not grown for this long. Orca writes to its log while it works on an
# event, so a quiet log is an Orca with nothing left to say.
QUIET = 0.3
KEY_LIST = "キー操作"  # how the game window's spoken key list begins
# What the game says, to the screen reader alone, when a key can do nothing.
NO_SELECTION = "選択中の桁がありません"
NO_MARK = "マークがありません"
ROUND_OVER = "このゲームは終わりました 次のゲームで新しいゲーム"


def fail(message):
    print(f"FAIL: {message}")
    sys.exit(1)


# --- What Orca says -------------------------------------------------------

# "... - SPEECH OUTPUT: 'words' {voice}": Orca 43 writes the voice as {...}
# or [{...}] (None where no voice of Orca's own is given, as for a
# language chosen in its preferences), Orca 48 as a dictionary that holds
# dictionaries, or as "voice=name".
SPEECH = re.compile(r".* - SPEECH OUTPUT: '(.*?)'(?:\s*(?:voice=\w+|None|\[?\{.*\}\]?))?\s*$", re.S)
CONTINUATION = " " * 18  # how Orca's log indents the later lines of one entry


class Orca:
    """One run of Orca and the utterances it has spoken so far."""

    def __init__(self, name):
        self.log_path = os.path.join(work, f"orca-{name}.log")
        self.process = subprocess.Popen([sys.executable, os.path.join(here, "run_orca.py"), self.log_path],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        self.said = []
        self._log = None
        self._pending = ""  # a line not yet ended
        self._entry = None  # the lines of an utterance that spans lines

    def _read(self):
        if self._log is None:
            if not os.path.exists(self.log_path):
                return
            self._log = open(self.log_path, encoding="utf-8", errors="replace")
        self._pending += self._log.read()
        *lines, self._pending = self._pending.split("\n")
        for line in lines:
            if self._entry is not None:
                if not line.startswith(CONTINUATION):
                    self._entry = None  # not one of ours after all
                else:
                    self._entry.append(line[len(CONTINUATION):])
                    self._take(self._entry)
                    continue
            if " - SPEECH OUTPUT: '" in line:
                self._entry = [line]
                self._take(self._entry)

    def _take(self, lines):
        match = SPEECH.match("\n".join(lines))
        if match:
            self.said.append(match.group(1).strip())
            self._entry = None

    def heard(self):
        if self.process.poll() is not None:
            fail(f"Orca ended with status {self.process.returncode}")
        self._read()
        return self.said

    def wait(self, expected, since, what):
        """The index of the first utterance from `since` on that `expected`
        accepts; fails naming `what` and what was heard when none comes."""
        deadline = time.monotonic() + PATIENCE
        while True:
            said = self.heard()
            for index in range(since, len(said)):
                if expected.accepts(said[index]):
                    return index
            if time.monotonic() > deadline:
                fail(f"{what}: Orca never said {expected}; it said {said[since:]}")
            time.sleep(0.02)

    def settle(self):
        """Waits until Orca has nothing left to say: its log has stopped
        growing."""
        deadline = time.monotonic() + PATIENCE
        size, since = -1, time.monotonic()
        while time.monotonic() < deadline:
            now = os.path.getsize(self.log_path) if os.path.exists(self.log_path) else 0
            if now != size:
                size, since = now, time.monotonic()
            elif time.monotonic() - since >= QUIET:
                return
            time.sleep(0.05)
        fail("Orca never went quiet")

    def stop(self):
        self.process.kill()
        self.process.wait()


ROLE_SUFFIX = re.compile(r"(?: [a-z][a-z ]*)?\.?$")  # "label.", "push button."
# What the game announces, Orca 43 says after the role "notification"; Orca 48
# says the bare words.
NOTIFICATION = re.compile(r"^notification ")


def words_of(utterance):
    return ROLE_SUFFIX.sub("", NOTIFICATION.sub("", utterance))


class Said:
    """One whole utterance: these words, then at most Orca's English role
    name ("label", "push button", "panel") and a full stop. Orca 48 may
    follow the words, in the same utterance, with more that `then` (a
    pattern) accepts."""

    def __init__(self, words, then=None):
        self.words = words
        self.then = re.compile(rf"{re.escape(words)} (?:{then})") if then else None

    def accepts(self, utterance):
        words = words_of(utterance)
        return words == self.words or bool(self.then and self.then.fullmatch(utterance.rstrip(".")))

    def __str__(self):
        return repr(self.words)


class Button:
    """Words that name a button with its role: "push button" in Orca 43,
    "button" in Orca 48."""

    def __init__(self, name):
        self.pattern = re.compile(rf"{re.escape(name)} (?:push )?button")
        self.name = name

    def accepts(self, utterance):
        return bool(self.pattern.search(utterance))

    def __str__(self):
        return f"{self.name!r} as a button"


class EitherOf:
    """Any one of several expectations, whichever Orca says first."""

    def __init__(self, *choices):
        self.choices = choices

    def accepts(self, utterance):
        return any(choice.accepts(utterance) for choice in self.choices)

    def __str__(self):
        return " or ".join(str(choice) for choice in self.choices)


class Within:
    """Words somewhere in an utterance, such as a window read as a whole."""

    def __init__(self, words):
        self.words = words

    def accepts(self, utterance):
        return self.words in utterance

    def __str__(self):
        return f"something with {self.words!r}"


# --- The player's hands ---------------------------------------------------

def press(key):
    subprocess.run(["xdotool", "key", key], check=True)


def hold(key):
    subprocess.run(["xdotool", "keydown", key], check=True)


def let_go(key):
    subprocess.run(["xdotool", "keyup", key], check=True)


class Game:
    """One run of the game, in a directory of its own."""

    def __init__(self, name):
        self.directory = os.path.join(work, f"run-{name}")
        os.makedirs(self.directory)
        self.log = open(os.path.join(work, f"game-{name}.log"), "w")
        self.process = subprocess.Popen([game], cwd=self.directory, stdout=self.log, stderr=subprocess.STDOUT)

    def window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                                "--name", f"^{TITLE}$"], capture_output=True, text=True)
        return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None

    def wait_for_window(self):
        deadline = time.monotonic() + PATIENCE
        while not (window := self.window()):
            if self.process.poll() is not None:
                fail(f"the game ended with status {self.process.returncode} before its window showed")
            if time.monotonic() > deadline:
                fail(f"no window {TITLE!r} appeared")
            time.sleep(0.05)
        return window

    def alive(self):
        return self.process.poll() is None

    def wait_for_exit(self, what):
        try:
            return self.process.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            fail(f"{what}: the game did not end")


# --- The board as the player keeps it in mind -----------------------------

def box_name(position, digit, selected=False, marked=False, answer=False):
    words = [f"{position}桁目", str(digit)]
    if selected:
        words.append("選択中")
    if marked:
        words.append("マーク")
    if answer:
        words.append("正解の数字")
    return " ".join(words)


class Board:
    def __init__(self):
        self.digits = [0, 0, 0, 0]
        self.selected = None  # 1-4
        self.marked = None
        self.secret = None  # known once the round is over

    def name(self, position):
        answer = self.secret is not None and self.digits[position - 1] == self.secret[position - 1]
        return box_name(position, self.digits[position - 1], position == self.selected,
                        position == self.marked, answer)

    def step(self, position, step):
        if position is None:
            return 1 if step > 0 else 4
        return (position - 1 + step) % 4 + 1

    def frame(self):
        return "盤面 " + "、".join(self.name(position) for position in range(1, 5))


def score(guess, secret):
    bulls = sum(g == s for g, s in zip(guess, secret))
    return bulls, len(set(guess) & set(secret)) - bulls


ALL_BOARDS = [tuple(p) for p in itertools.permutations(range(10), 4)]


class Heard:
    """What one press was followed by: from the press on, up to the first
    words heard for the next one."""

    def __init__(self, what, start):
        self.what = what
        self.start = start
        self.first = None  # the first utterance expected
        self.whole = {}  # the words of utterances expected whole: (expectation, how often)

    def took(self, index, expected=None):
        if self.first is None:
            self.first = index
        if expected is not None:
            count = self.whole.get(expected.words, (expected, 0))[1]
            self.whole[expected.words] = (expected, count + 1)


class Player:
    """Presses keys and checks that each is followed by what it must say,
    and by none of it twice."""

    def __init__(self, orca):
        self.orca = orca
        self.board = Board()
        self.presses = []
        self.start = len(orca.heard())
        self.mark = self.start
        self.tries = 0
        self.result = None  # the words of the last result heard
        self.key_lists = 1  # how often the key list is to be heard: once at the start, again for K

    def expect(self, what, *expectations):
        """Waits, in order, for each of the expectations, from the last
        press on: a whole utterance after the one before, words within the
        same utterance or a later one."""
        since = self.mark
        heard = self.presses[-1] if self.presses else Heard(what, since)
        for expected in expectations:
            index = self.orca.wait(expected, since, what)
            if isinstance(expected, Said):
                heard.took(index, expected)
                since = index + 1
            else:
                heard.took(index)
                since = index  # the next words may be in the same utterance
        print(f"ok: {what}")
        return since

    def press(self, *keys):
        """Presses the keys one by one, each once Orca has finished speaking."""
        self.orca.settle()
        self.mark = len(self.orca.heard())
        self.presses.append(Heard(" ".join(keys), self.mark))
        for index, key in enumerate(keys):
            if index:
                self.orca.settle()
            press(key)

    def where_am_i(self, what, focus):
        """Orca's "where am I" (the keypad's Enter) names the control that
        has the keyboard focus: `focus`, said with its role."""
        self.case(f"where am I, after {what}, names {focus}", ["KP_Enter"], Button(focus))

    def case(self, what, keys, *expectations):
        self.press(*keys)
        return self.expect(what, *expectations)

    def closing(self, what, key, *expectations):
        """A key that closes a window, let go once the window has closed, as
        a player's finger is. While a screen reader listens to the keys, Qt
        6.4 holds a copy of each key event until the screen reader answers,
        then passes it on to its window; it never frees the copy of a
        release whose window closed meanwhile (QSpiApplicationAdaptor in
        qspiapplicationadaptor.cpp), which a leak check reports. The key is
        let go at the first words heard after it, not later: held longer, it
        repeats, and a repeated Enter presses the button that has the focus.
        The rest of the words are waited for after that."""
        self.orca.settle()
        self.mark = len(self.orca.heard())
        self.presses.append(Heard(key, self.mark))
        hold(key)
        since = self.expect(what, expectations[0])
        let_go(key)
        if len(expectations) > 1:
            since = self.expect(what, *expectations[1:])
        return since

    # One key at a time, as the board changes with it.
    def select(self, step):
        self.board.selected = self.board.step(self.board.selected, step)
        self.case(f"{'Right' if step > 0 else 'Left'} selects box {self.board.selected}",
                  ["Right" if step > 0 else "Left"], Said(self.board.name(self.board.selected)))

    def mark_step(self, step):
        self.board.marked = self.board.step(self.board.marked, step)
        self.case(f"Shift+{'Right' if step > 0 else 'Left'} marks box {self.board.marked}",
                  ["shift+Right" if step > 0 else "shift+Left"], Said(self.board.name(self.board.marked)))

    def type_digit(self, digit):
        position = self.board.selected
        self.board.digits[position - 1] = digit
        self.case(f"{digit} is written in box {position}", [str(digit)], Said(self.board.name(position)))

    def step_digit(self, step):
        position = self.board.selected
        self.board.digits[position - 1] = (self.board.digits[position - 1] + step) % 10
        self.case(f"{'+' if step > 0 else '-'} steps box {position}", ["plus" if step > 0 else "minus"],
                  Said(self.board.name(position)))

    def swap(self):
        selected, marked = self.board.selected - 1, self.board.marked - 1
        digits = self.board.digits
        digits[selected], digits[marked] = digits[marked], digits[selected]
        self.case("S swaps the selected and the marked box", ["s"], Said(self.board.frame()))

    def enter(self, guess):
        """Writes a guess from box 1 to box 4."""
        for position, digit in enumerate(guess, start=1):
            while self.board.selected != position:
                self.select(1)
            self.type_digit(digit)

    def try_board(self, keys=("t",)):
        """Tries the board; returns the result heard, as (bulls, hits), or
        None for a win or a loss."""
        self.press(*keys)
        self.tries += 1
        self.board.selected = self.board.marked = None
        said = self.orca.said
        index = self.orca.wait(Within(f"結果 {self.tries}回目 "), self.mark, f"try {self.tries}")
        utterance = said[index]
        words = words_of(utterance)
        if match := re.fullmatch(rf"結果 {self.tries}回目 (\d)B (\d)H", words):
            result = int(match.group(1)), int(match.group(2))
        elif words == f"結果 {self.tries}回目 大当り":
            result = None
            self.board.secret = tuple(self.board.digits)
        elif match := re.fullmatch(rf"結果 {self.tries}回目 ブー！ 正解 (\d) (\d) (\d) (\d)", words):
            result = None
            self.board.secret = tuple(int(d) for d in match.groups())
            self.board.digits = list(self.board.secret)
        else:
            fail(f"try {self.tries}: Orca said {utterance!r}")
        self.presses[-1].took(index, Said(words))
        self.result = words
        print(f"ok: try {self.tries} is heard as {utterance!r}")
        return result

    def new_round(self, keys, *expectations):
        self.board = Board()
        self.tries = 0
        self.case("a new round", keys, Said("結果 ? ? ? ?"), *expectations)

    def win_round(self):
        """Narrows the secret down from the results heard: each guess is the
        first board that agrees with every result so far, which finds any
        secret within nine tries."""
        candidates = ALL_BOARDS
        while True:
            guess = candidates[0]
            self.enter(guess)
            result = self.try_board()
            if result is None:
                if self.board.secret != guess:
                    fail(f"the round ended on {guess}, but was not won")
                return self.tries
            if self.tries == 1:
                self.where_am_i("a TRY", "TRY")
            candidates = [board for board in candidates if score(guess, board) == result]
            if not candidates:
                fail("no secret agrees with every result heard")

    def lose_round(self, guess, between=None):
        """Tries one board ten times; the secret then spoken must agree with
        every result heard. `between` runs after the first try. Returns the
        history's lines as heard."""
        self.enter(guess)
        heard = []
        for n in range(10):
            result = self.try_board()
            if n == 0 and between:
                between()
            if result is not None:
                heard.append(result)
            elif self.tries < 10:
                return None  # the board was the secret
        secret = self.board.secret
        if any(score(guess, secret) != result for result in heard):
            fail(f"the secret heard, {secret}, disagrees with the results heard for {guess}: {heard}")
        print(f"ok: the secret heard, {secret}, agrees with every result")
        board = "".join(map(str, guess))
        return [f"{n}回目 {board} {b}B {h}H" for n, (b, h) in enumerate(heard, start=1)]

    def check_counts(self, what):
        """Nothing expected whole was said twice for one press: each press is
        followed by its utterances as often as expected, up to the first words
        heard for the next press. The key list was said once in all."""
        said = self.orca.heard()
        for heard, following in zip(self.presses, self.presses[1:] + [None]):
            end = following.first if following and following.first is not None else len(said)
            for words, (expected, count) in heard.whole.items():
                times = sum(expected.accepts(utterance) for utterance in said[heard.start:end])
                if times != count:
                    fail(f"{what}: after {heard.what!r}, {words!r} was said {times} times, not {count}")
        hints = sum(KEY_LIST in utterance for utterance in said[self.start:])
        if hints != self.key_lists:
            fail(f"{what}: the key list was said {hints} times, not {self.key_lists}")
        print(f"ok: {what}: nothing said twice, the key list {self.key_lists} times")

    def silent_keys(self, keys):
        """Keys that can do nothing now, each followed by why."""
        for key, why in keys:
            self.case(f"{key} does nothing: {why}", [key], Said(why))

    def key_list_again(self):
        self.key_lists += 1
        self.case("K reads the key list again", ["k"], Within(KEY_LIST))


# --- The play -------------------------------------------------------------

# Keys that can do nothing, and what the game says of why, by the state of
# the board: nothing selected, a selection without a mark, a round over.
WITHOUT_SELECTION = [("5", NO_SELECTION), ("plus", NO_SELECTION), ("s", NO_SELECTION)]
WITHOUT_MARK = [("s", NO_MARK)]
ROUND_ENDED = [("t", ROUND_OVER)]


def play_board(player):
    """The board's keys, each spoken as it acts, with the keyboard's focus
    on 終了 all along."""
    player.silent_keys(WITHOUT_SELECTION)
    player.select(1)
    player.where_am_i("a move", "終  了")
    player.silent_keys(WITHOUT_MARK)
    player.select(1)
    player.type_digit(7)
    player.step_digit(1)
    player.type_digit(9)
    player.step_digit(1)   # 9 wraps round to 0
    player.step_digit(-1)  # and back
    player.mark_step(-1)   # with no mark, Shift+Left marks box 4
    player.mark_step(-1)
    player.swap()
    player.swap()
    player.select(-1)
    player.select(-1)      # wraps round to box 4
    player.mark_step(1)    # the mark joins the selection on box 4
    player.mark_step(1)


# The game window's controls in their tab order, as Orca reads them when Tab
# reaches them: the symbol keys by their spoken names.
TAB_ORDER = ["終  了", "TRY", "はずれデータ", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
             "プラス1", "マイナス1", "入れ替え", "ヘルプ", "成  績", "次のゲーム"]


# Orca 48 says the history's name and the number of its lines as one
# utterance, Orca 43 as two. The name is said once: Orca 48 reads a list's
# help text after it, which Qt's own lists make their name again.
HISTORY = Said("はずれデータ", then=r"List with \d+ items?")


def walk_the_window(player):
    """Tab goes round every control once, back to the first, 終了."""
    for name in TAB_ORDER[1:] + TAB_ORDER[:1]:
        player.case(f"Tab to {name}", ["Tab"], HISTORY if name == HISTORY.words else Said(name))


def read_the_history(player, lines):
    """The history, reached by Tab, reads its lines, the last and the first."""
    player.case("Tab to 終了", ["Tab"], Said("終  了"))
    player.case("Tab past the greyed TRY to the history", ["Tab"], HISTORY, Within(lines[0]))
    player.case("End in the history", ["End"], Said(lines[-1]))
    player.case("Home in the history", ["Home"], Said(lines[0]))
    player.case("back to 終了", ["shift+Tab"], Said("終  了"))
    player.case("back to 次のゲーム", ["shift+Tab"], Said("次のゲーム"))


def refused_duplicate(player):
    """A board with a repeated digit is refused in a message box, and the
    game window read again on its return, without its key list."""
    player.enter((1, 1, 2, 3))
    player.case("T on a repeated digit", ["t"], Within("1桁目と2桁目が同じ数字です。"))
    player.closing("the warning closed", "Return", Within(TITLE), Within("次のゲーム"))


def give_up_declined(player):
    player.case("次のゲーム in a round in play", ["space"], Within("このゲームは負けになりますよ？"))
    player.closing("the question answered No", "Escape", Within(TITLE), Within("次のゲーム"))


def give_up(player):
    """A round in play given up: the new round, and the focus, still on
    次のゲーム, are spoken."""
    player.new_round(["Return"])
    player.enter((0, 1, 2, 3))
    if player.try_board() is None:
        return  # the board was the secret
    player.case("次のゲーム in a round in play", ["space"], Within("このゲームは負けになりますよ？"))
    player.board = Board()
    player.tries = 0
    player.closing("the question answered Yes", "Return", Within("次のゲーム"), Said("結果 ? ? ? ?"))
    player.where_am_i("giving up", "次のゲーム")


def play_two_rounds(player, game):
    # The round ends on TRY's own key, Space, with TRY focused: the focus
    # then goes to 次のゲーム, so that Return starts the next round instead
    # of leaving the game.
    player.case("Tab to TRY", ["Tab"], Said("TRY"))
    tries_to_win = player.win_round()
    player.expect("the focus goes on to 次のゲーム", Said("次のゲーム"))
    player.where_am_i("the round's end", "次のゲーム")
    player.silent_keys(ROUND_ENDED)
    player.key_list_again()
    player.new_round(["Return"])
    if not game.alive():
        fail("Return after the won round ended the game")
    refused_duplicate(player)
    while not (history := player.lose_round((0, 1, 2, 3), between=lambda: give_up_declined(player))):
        player.new_round(["Return"])
    read_the_history(player, history)
    return tries_to_win


def read_score_window(player, tries_to_win, total):
    wins, losses = total
    player.case("Shift+Tab to 成績", ["shift+Tab"], Said("成  績"))
    player.case("the score window", ["space"],
                Within(f"あなたのトータル成績 {wins}勝 {losses}敗"),
                Within("あなたの今回の成績 1勝 1敗"),
                Within(f"大当たりまでの平均回数 {tries_to_win:.6f} 回"))
    # Orca's flat review, begun on the focused button (KP_5), then line by
    # line from the top (Insert+KP_7, then KP_9), reads each caption and each
    # value once.
    lines = ["成績表", "あなたのトータル成績", f"{wins}勝 {losses}敗", "あなたの今回の成績", "1勝 1敗",
             "大当たりまでの平均回数", f"{tries_to_win:.6f} 回", "OK 成績をクリア"]
    player.case("flat review of the score window", ["KP_Begin"], Within("OK"))
    player.case("flat review from the top", ["Insert+KP_Home"], Said(lines[0]))
    for line in lines[1:]:
        player.case(f"flat review, next line: {line}", ["KP_Prior"], Said(line))
    player.closing("the score window closed", "Escape", Within(TITLE))


def read_manual(player):
    player.case("F1", ["F1"], Within("説明書"), Within("バージョン情報"))
    player.case("Tab to >>", ["Tab"], Within(">>"))
    player.case(">> to the rules", ["space"], Within("数当てゲームルール説明"))
    player.where_am_i("a page turned", ">>")
    player.case(">> to the instructions", ["space"], Within("数当てゲーム操作説明"),
                Within("キーボードでも操作できます。"))
    player.case("Tab to <<", ["Tab", "Tab"], Within("<<"))
    player.case("<< back to the rules", ["space"], Within("数当てゲームルール説明"))
    player.case("<< back to the version page", ["space"], Within("バージョン情報"))
    player.closing("the manual closed", "Escape", Within(TITLE))


def window_menu(player):
    """Shift+F10 opens the window menu, on its first item."""
    player.case("the window menu", ["shift+F10"], Within("移動"))
    player.closing("the window menu closed", "Escape", Within("成  績"))


def second_copy(player, first):
    """A second copy's window is read when it opens, on its own 終了; when
    it closes, the first one's focused button, and "where am I" names it.
    Under a window manager the window manager gives the first window the
    keyboard back as the copy closes; without one the player does, as a
    click on it would. Orca 43, and Orca 48 given the window back by the
    player, read the window before the button. Orca 48 under a window
    manager does not: the key that closed the copy reaches it after the
    window manager has activated the first window, it takes that window as
    the active one there and then, and the window's activation that follows
    is for a window already active (input_event_manager and
    event_manager's _is_activatable_event), so only the focus is spoken.
    Without a window manager Orca 48 may instead read the window alone: its
    activation already puts Orca's focus on the button, whose focus event
    then finds it there ("Setting locus of focus to existing locus of
    focus"). Either way "where am I" names the button."""
    player.orca.settle()
    player.mark = len(player.orca.heard())
    start = player.mark
    player.presses.append(Heard("a second copy", player.mark))
    copy = Game("second-copy")
    player.expect("a second copy opens", Within(TITLE), Within("終  了"))
    player.where_am_i("a second copy opened", "終  了")
    back = player.mark = len(player.orca.heard())
    leave(copy)
    subprocess.run(["xdotool", "windowfocus", first.window()], check=True)
    player.expect("back to the first copy", EitherOf(Button("成  績"), Within(TITLE)))
    player.orca.settle()
    heard = player.orca.heard()[back:]
    window_read = any(TITLE in utterance for utterance in heard)
    button_read = any(Button("成  績").accepts(utterance) for utterance in heard)
    print(f"ok: the first copy's window was {'' if window_read else 'not '}read, "
          f"its button {'' if button_read else 'not '}read")
    player.where_am_i("back to the first copy", "成  績")
    # The copy's window has the keyboard for the first time: Orca 48 reads
    # its key list with it, Orca 43 does not.
    copy_key_lists = sum(KEY_LIST in utterance for utterance in player.orca.heard()[start:])
    if copy_key_lists > 1:
        fail(f"a second copy: the key list was said {copy_key_lists} times")
    player.key_lists += copy_key_lists


def leave(game):
    """Escape, held until the game has ended (see Player.closing)."""
    hold("Escape")
    status = game.wait_for_exit("Escape")
    let_go("Escape")
    if status != 0:
        fail(f"Escape: the game ended with status {status}")
    print("ok: Escape leaves the game")


def wait_for_speech_dispatcher():
    """Orca would start a speech-dispatcher of its own, outside the test's
    session and with the usual sound output, if the test's were not up yet."""
    socket = os.environ["SPEECHD_ADDRESS"].partition(":")[2]
    deadline = time.monotonic() + PATIENCE
    while not os.path.exists(socket):
        if time.monotonic() > deadline:
            fail(f"speech-dispatcher made no socket {socket}")
        time.sleep(0.05)


# What Open JTalk makes of the game is sound, not silence, when its RMS
# amplitude (sox's stat, full scale 1) is above this.
SILENCE = 0.01


def heard_in_japanese(words):
    """The sound Open JTalk made of an utterance that holds `words`, once it
    is whole (orca_test.sh keeps each in a folder of its own, with the
    command that made it)."""
    spoken = os.path.join(work, "spoken")
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        for utterance in sorted(os.listdir(spoken)):
            command = os.path.join(spoken, utterance, "command")
            if os.path.exists(command):
                with open(command, encoding="utf-8", errors="replace") as made_by:
                    if words in made_by.read():
                        return os.path.join(spoken, utterance, "sound.wav")
        time.sleep(0.05)
    fail(f"Open JTalk never spoke {words!r}")


def check_sound(words):
    sound = heard_in_japanese(words)
    stat = subprocess.run(["sox", sound, "-n", "stat"], capture_output=True, text=True).stderr
    rms = re.search(r"^RMS\s+amplitude:\s+(\S+)", stat, re.M)
    length = re.search(r"^Length \(seconds\):\s+(\S+)", stat, re.M)
    if not (rms and length and float(rms.group(1)) > SILENCE):
        fail(f"Open JTalk made no sound of {words!r}: {stat.strip()}")
    print(f"ok: Open JTalk speaks {words!r}: {length.group(1)} s, RMS amplitude {rms.group(1)}")


def play_in_japanese():
    """The window as it opens and a result, each heard whole, before the
    next key."""
    orca = Orca("voice")
    orca.wait(Within("Screen reader on"), 0, "Orca's start")
    orca.settle()
    player = Player(orca)
    Game("voice")
    player.expect("the game window, read when it opens", Within(TITLE))
    check_sound(TITLE)
    player.enter((0, 1, 2, 3))
    player.try_board()
    check_sound(player.result)
    orca.stop()
    print("OK")


def main():
    wait_for_speech_dispatcher()
    if voice:
        return play_in_japanese()
    # Orca first, then the game.
    orca = Orca("first")
    # Orca says it is on before it listens to programs' events; a game that
    # opens in between is not heard (seen on two loaded cores). A player
    # starts the game once Orca has done starting.
    orca.wait(Within("Screen reader on"), 0, "Orca's start")
    orca.settle()
    player = Player(orca)
    first = Game("after-orca")
    player.expect("the game window, read when it opens", Within(TITLE), Within(KEY_LIST))
    walk_the_window(player)
    play_board(player)
    tries = play_two_rounds(player, first)
    read_score_window(player, tries, (1, 1))
    read_manual(player)
    window_menu(player)
    second_copy(player, first)
    leave(first)
    player.check_counts("Orca started before the game")
    orca.stop()

    # The game first, with no screen reader running, then Orca.
    second = Game("before-orca")
    second.wait_for_window()
    orca = Orca("second")
    player = Player(orca)
    player.start = player.mark = 0  # Orca reads the window as it starts
    player.expect("the game window, read when Orca starts", Within("Screen reader on"), Within(TITLE),
                  Within(KEY_LIST))
    player.select(1)
    play_two_rounds(player, second)
    give_up(player)
    leave(second)
    player.check_counts("Orca started after the game")
    orca.stop()
    print("OK")


main()
