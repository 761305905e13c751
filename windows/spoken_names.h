// The words assistive technology reads for the game window: what the
// colours, the symbols and the keys say to a player who sees them.
#pragma once

#include "control_ids.h"

#include <QString>

// The controls whose captions are symbols, or that have none, with the words
// a screen reader speaks for them.
struct SpokenControlName {
    int id;
    const char* name;  // UTF-8
};
inline constexpr SpokenControlName kSpokenControlNames[] = {
    {IDC_SWAP, "入れ替え"},
    {IDC_PLUS_ONE, "プラス１"},
    {IDC_MINUS_ONE, "マイナス１"},
    {IDC_TRY, "TRY"},
    {IDC_HISTORY, "はずれデータ"},
};

// The game window's description: the keys that play it.
inline constexpr char kSpokenKeyboardHint[] =
    "キー操作: 数字キーで選択中の桁に数字を入れる、＋と－で1増減、左右の矢印キーで選択を移動、"
    "Shift＋左右の矢印キーでマークを移動、Sで入れ替え、TでTRY";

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
