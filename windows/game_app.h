// The application: the objects that live for the whole run, and start-up.
#pragma once

#include "manual_dlg.h"
#include "round.h"
#include "score_dlg.h"
#include "win_app.h"

class CGameApp : public CWinApp {
public:
    CGameApp(int& argc, char** argv);
    bool InitInstance() override;

private:
    RoundState round_;
    CScoreDlg score_;
    CManualDlg manual_;
};
