// One game window as a test plays it: its own round state, record, score
// window and manual, scripted answers to its message boxes, and the player's
// ways of reaching it (clicks, presses on the board, keys).
#pragma once

#include "resources/control_ids.h"
#include "game/round.h"
#include "record/record_store.h"
#include "windows/game_dlg.h"
#include "windows/manual_dlg.h"
#include "windows/score_dlg.h"
#include "dialogs/win_app.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Deals the given digits in turn, over and over: a value of d × 3277 draws
// digit d, so {1, 2, 3, 4, 5, 6, 7, 8} hides 1234 and then 5678.
RandomSource Deal(std::vector<int> digits);

class Session {
public:
    // By default the first round hides 1234, the next one 5678. The record
    // (NumApp.dat in the current directory) writes through `disk`.
    explicit Session(RecordWriteCalls disk = {}, RandomSource deal = Deal({1, 2, 3, 4, 5, 6, 7, 8}));
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the window and plays inside its modal loop; a window left open
    // is ended without questions. Returns how the window ended.
    int Play(const std::function<void()>& inside);

    // The answers to the next message boxes, in turn; with none left a box
    // is answered OK, or No to a question.
    void AnswerNext(int answer) { answers_.push_back(answer); }
    const std::vector<MessageBoxRequest>& asked() const { return asked_; }
    // Whether the game window was on screen when each box was asked.
    const std::vector<bool>& askedOverWindow() const { return askedOverWindow_; }

    CGameDlg& game() { return *game_; }
    RecordStore& record() { return record_; }
    QDialog* window() const { return game_ ? game_->window() : nullptr; }
    RoundState& round() { return round_; }
    CScoreDlg& score() { return score_; }
    CManualDlg& manual() { return manual_; }

    void Click(int id);
    void Key(int digit) { Click(DigitKeyId(digit)); }
    void PressAt(QPoint client, Qt::MouseButton button);

    QPoint CentreOf(int id) const { return game_->ItemRect(id).center(); }
    void SelectBox(int position) { PressAt(CentreOf(DigitBoxId(position)), Qt::LeftButton); }
    void MarkBox(int position) { PressAt(CentreOf(DigitBoxId(position)), Qt::RightButton); }

    // Writes a four-digit board such as "5678" box by box.
    void EnterBoard(const char* digits);

    // What a label or button of the window shows, and whether it is usable.
    QString Text(int id) const;
    bool Enabled(int id) const { return game_->GetDlgItem(id)->isEnabled(); }

    QString Board() const;
    QStringList History() const;
    QImage Paint(int id) const { return game_->GetDlgItem(id)->grab().toImage(); }

    // Presses keys, written as "R 7 SL K5 + T", on whatever has the focus, as
    // the keyboard would: R and L the arrows, SR and SL with Shift, U and D
    // up and down, Enter, K5, K+ and K- on the keypad, C5 with Ctrl, ^5 with
    // Shift (as some layouts type digits), ~T the repeat of a held T; any
    // other token is the key of its one character.
    void Type(const QString& keys);

    QString AccessibleName(int id) const;
    QString BoardName() const;
    QStringList DigitBoxNames() const;

private:
    static std::pair<Qt::Key, Qt::KeyboardModifiers> KeyOf(const QString& token);

    RoundState round_;
    RecordStore record_;
    CScoreDlg score_{record_};
    CManualDlg manual_;
    std::unique_ptr<CGameDlg> game_;
    std::deque<int> answers_;
    std::vector<MessageBoxRequest> asked_;
    std::vector<bool> askedOverWindow_;
};
