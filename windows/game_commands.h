// The game window's commands, one row each: the button it presses (its
// template row has the same id) and the window's handler for that press, or
// the move it makes on the board, the key that gives it, the name a screen
// reader speaks for its button and the text of its tooltip. The window's
// command table, key handling, spoken names and tooltips, the spoken key list
// and the key list of `numapp --help` all read these rows; key_lists_test
// checks the README's, the manual page's and the metainfo's key lists
// against them.
#pragma once

#include "resources/control_ids.h"
#include "dialogs/dialog.h"
#include "dialogs/win_app.h"

#include <QString>

#include <optional>
#include <span>
#include <string>

class QKeyEvent;

// What a command does: press its button, as a click on it does, or move the
// selection or the mark one box (with none, a step right starts at box 1 and
// a step left at box 4; both wrap round), or read the key list out again
// to assistive technology.
enum class GameAction { Press, SelectLeft, SelectRight, MarkLeft, MarkRight, SpeakKeys };

// Who answers a command's key: the game window, from this table, or the
// dialog layer, which answers it in every window; the row then only names
// the key, for the tooltip and the key lists.
enum class KeyOwner { GameWindow, Layer };

struct GameCommand {
    GameAction action = GameAction::Press;
    int id = 0;                                      // the button; 0 for a move
    // What a press of the button does; none for a move, and for a button
    // whose press the dialog layer answers (Exit, as OK).
    CommandEntry onPress{};
    Qt::Key key = Qt::Key_unknown;                   // Qt::Key_unknown: no key
    Qt::KeyboardModifier modifier = Qt::NoModifier;  // or Qt::ShiftModifier
    KeyOwner owner = KeyOwner::GameWindow;
    bool oncePerPress = false;  // a held key acts once, as a held button does
    const char* spokenName = nullptr;  // UTF-8, as a speech engine reads it; none: the caption
    const char* does = nullptr;        // UTF-8: the tooltip, and the spoken key list
    const char* doesInEnglish = nullptr;  // for `numapp --help`; none: not listed
};

// In the order the key lists give them.
std::span<const GameCommand> GameCommands();

// The game window's command table: the rows' handlers, by their ids.
std::span<const CommandEntry> GameCommandHandlers();

// The command a key press gives in the game window, if any. Shift is allowed
// on a key that has no Shift row of its own, as some layouts need it for the
// digits and for +; Ctrl and Alt are not the game's. Keys the layer answers
// are not looked up here.
const GameCommand* CommandForKey(const QKeyEvent& key);

// How a command's key is written: in English ("Left", "Shift+Left",
// "Escape") for the documents and `--help`, in Japanese ("←", "Shift+←",
// "Esc") for the tooltips and the spoken key list. Empty when it has none.
enum class KeyLanguage { English, Japanese };
QString KeyName(const GameCommand& command, KeyLanguage language);

// "TRYする（T キー）": what the button does and its key. None for
// a row without a button or a text.
std::optional<QString> ToolTip(const GameCommand& command);

// "キー操作: 0～9で選択中の桁にこの数字を入れる、…": every key, read to a
// screen reader as the window's description.
QString SpokenKeyList();

// The key list of `numapp --help`, one line per command, consecutive rows
// that do the same written as one ("0-9").
std::string EnglishKeyList();
