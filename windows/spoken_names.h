// The words assistive technology reads for the game window's board: what
// the colours say to a player who sees them.
#pragma once

#include <QString>

// The history list, which has no caption of its own (the commands' names
// are in game_commands.h).
inline constexpr char kSpokenHistoryName[] = "はずれデータ";

// What a digit box's colour shows, and what it does not: the selection and
// the mark stay spoken after a round is over, because the keys still act on
// them there although the box is drawn in the end-of-round colours.
struct DigitBoxState {
    bool selected = false;
    bool marked = false;
    bool answer = false;  // the round is over and the box shows the secret's digit
};

// "1桁目 5", "2桁目 3 選択中 マーク", "1桁目 5 正解の数字". A box both
// selected and marked is drawn as selected, but both are said: swapping
// would exchange the digit with itself.
QString DigitBoxName(int position, const QString& digit, DigitBoxState state);

// "結果 1B 2H", "結果 大当り".
QString ResultBoxName(const QString& result);
