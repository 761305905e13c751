// "数あてゲーム": the board, the keypad, TRY, the history and the commands.
#pragma once

#include "dialog.h"
#include "gdi.h"
#include "record_store.h"

struct RoundState;
class CScoreDlg;
class CManualDlg;

class CGameDlg : public CDialog {
public:
    // Opens the record (NumApp.dat in the current directory) and makes the
    // fonts, brushes and icon.
    CGameDlg(RoundState& round, CScoreDlg& score, CManualDlg& manual);
    ~CGameDlg() override;

    const RecordStore& record() const { return record_; }

protected:
    bool OnInitDialog() override;
    void OnCtlColor(CtlColor& colour, int controlId, CtlKind kind) override;
    void OnLButtonDown(QPoint client) override;
    void OnRButtonDown(QPoint client) override;
    void OnSysCommand(int commandId) override;
    void OnOK() override;
    void OnCancel() override;
    std::span<const CommandEntry> MessageMap() const override;

private:
    // handlers and members are the implementation's
    static const CommandEntry kMessageMap[];
    RoundState& round_;
    CScoreDlg& score_;
    CManualDlg& manual_;
    RecordStore record_;
};
