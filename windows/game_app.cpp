#include "game_app.h"

#include "game_dlg.h"

CGameApp::CGameApp(int& argc, char** argv) : CWinApp(argc, argv) {}

// The game lives exactly as long as its main window: once that closes there
// is nothing left to run, so no event loop follows.
bool CGameApp::InitInstance()
{
    Enable3dControlsStatic();
    CGameDlg game(round_, record_, score_, manual_);
    SetMainWindow(&game);
    game.DoModal();
    SetMainWindow(nullptr);
    return false;
}
