// "数あてゲーム": the board, the keypad, TRY, the history and the commands.
#pragma once

#include "dialogs/dialog.h"
#include "dialogs/gdi.h"
#include "windows/record_warning.h"

#include <QIcon>

#include <memory>
#include <optional>

struct RoundState;
struct BoardFlag;
class RecordStore;
class CScoreDlg;
class CManualDlg;

class CGameDlg : public CDialog {
public:
    // Opens the record (NumApp.dat in the current directory), which it closes
    // when the game ends (Exit, the close box or Escape), and makes the fonts,
    // brushes and icon. The score window shows the same record.
    CGameDlg(RoundState& round, RecordStore& record, CScoreDlg& score, CManualDlg& manual);
    ~CGameDlg() override;

protected:
    bool OnInitDialog() override;
    void OnCtlColor(CtlColor& colour, int controlId) override;
    void OnLButtonDown(QPoint client) override;
    void OnRButtonDown(QPoint client) override;
    void OnSysCommand(int commandId) override;
    void OnActivate(bool active) override;
    bool OnKeyDown(const QKeyEvent& key) override;
    void OnOK() override;
    void OnCancel() override;
    std::span<const CommandEntry> MessageMap() const override;

private:
    // The commands' handlers, bound to their buttons by the command table.
    friend class GameCommandTable;
    void OnTry();
    // The keypad: a digit, "＋１" or "－１" (by the button's id).
    void OnKeypad(int id);
    void OnSwap();
    void OnNextGame();
    void OnScore();
    void OnHelp();

    // Exit, the close box and Escape: asks before giving up a round in play,
    // then closes the record and ends as `result`.
    void LeaveGame(int result);
    // False when the player would rather keep the round in play; counts the
    // loss otherwise, held for the caller to write.
    bool AbandonRoundConfirmed();
    void WriteRecordAfterPaint();
    void WriteStartOfRun();

    std::optional<int> DigitBoxAt(QPoint client) const;
    // Puts the selection (or the mark) on a box or takes it off the board,
    // or moves it one box left (step -1) or right (+1).
    void MoveFlag(const BoardFlag& flag, std::optional<int> position);
    void StepFlag(const BoardFlag& flag, int step);
    void ShowDigits();
    void RepaintDigits();
    // The result box shows text; it is read with the try's number, and the
    // secret when the round is lost.
    void ShowResult(const QString& text, int tryNumber, const QString& secret = {});
    void EndRound();
    QString ShownDigits() const;
    void ShowFreshBoard();
    // Tells assistive technology what the board's colours show.
    void NameDigitBoxes();
    void AnnounceBox(std::optional<int> position);
    void AnnounceSelectedBox();
    void AnnounceFlagMove(std::optional<int> before, std::optional<int> after);
    // The commands' spoken names and tooltips, and the window's key list.
    void NameControls();

    class AfterFirstPaint;

    RoundState& round_;
    RecordStore& record_;
    CScoreDlg& score_;
    CManualDlg& manual_;
    QIcon icon_;
    CFont resultFont_;
    CFont listFont_;
    CFont digitFont_;
    CBrush blackBrush_;
    CBrush whiteBrush_;
    CBrush greenBrush_;
    std::unique_ptr<AfterFirstPaint> startOfRun_;
    RecordRetry retry_{record_};  // what waits for the file goes out on its own
};
