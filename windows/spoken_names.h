// The words assistive technology reads for the game window's board: what
// the colours say to a player who sees them.
#pragma once

#include <QString>
#include <QStringList>

// The history list, which has no caption of its own (the commands' names
// are in game_commands.h).
inline constexpr char kSpokenHistoryName[] = "はずれデータ";

// Why a key did nothing, said to assistive technology only: the screen shows
// no change.
inline constexpr char kSpokenNoSelection[] = "選択中の桁がありません";
inline constexpr char kSpokenNoMark[] = "マークがありません";
inline constexpr char kSpokenRoundOver[] = "このゲームは終わりました 次のゲームで新しいゲーム";

// A text as a speech engine reads it: espeak-ng skips full-width digits and
// letters and the brackets 【】, so the digits and letters become ASCII and a
// bracketed word stands apart ("【2】0123" reads "2 0123").
QString SpeakableText(const QString& shown);

// "【1】0123   0B 1H", a line of the history, as "1回目 0123 0B 1H".
QString HistoryLineName(const QString& shown);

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

// The board's four boxes as one: "盤面 1桁目 7 マーク、2桁目 0 選択中、3桁目 0、4桁目 0".
QString BoardName(const QStringList& boxNames);

// "結果 ? ? ? ?" before the first try (tryNumber 0), then with the number
// of the try: "結果 3回目 1B 2H", "結果 4回目 大当り". A round lost also
// says its secret, digit by digit: "結果 10回目 ブー！ 正解 5 0 3 8".
QString ResultBoxName(const QString& result, int tryNumber, const QString& secret = {});
