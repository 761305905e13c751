// The application: the objects that live for the whole run, and start-up.
#pragma once

#include "manual_dlg.h"
#include "record_store.h"
#include "round.h"
#include "score_dlg.h"
#include "win_app.h"

class CGameApp : public CWinApp {
public:
    CGameApp(int& argc, char** argv);
    bool InitInstance() override;

private:
    RoundState round_;
    // The record outlives the score window that shows it; the main window
    // opens it when built and closes it when the game ends, by Exit, the
    // close box or Escape.
    RecordStore record_;
    CScoreDlg score_{record_};
    CManualDlg manual_;
};
