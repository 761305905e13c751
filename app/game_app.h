// The application: the objects that live for the whole run, and start-up.
#pragma once

#include "app/session_end.h"
#include "windows/manual_dlg.h"
#include "record/record_store.h"
#include "game/round.h"
#include "windows/score_dlg.h"
#include "dialogs/win_app.h"

#include <string>

class CGameApp : public CWinApp {
public:
    CGameApp(int& argc, char** argv);
    void InitInstance() override;
    // Keeps the record in `folder`, made when missing and used by its
    // descriptor; when that fails the run's record lives in memory and the
    // window says why.
    void KeepRecordIn(const std::string& folder);

private:
    RoundState round_;
    // The record outlives the score window that shows it; the main window
    // opens it when built and closes it when the game ends, by Exit, the
    // close box or Escape.
    RecordStore record_;
    CScoreDlg score_{record_};
    CManualDlg manual_;
    // A logout, a hang-up or a lost display writes what waits for the file.
    SessionEnd sessionEnd_{this, [this] { record_.CloseRecord(); }};
};
