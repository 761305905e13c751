#include "app/game_app.h"

#include "windows/game_dlg.h"
#include "record/record_folder.h"

namespace {

// The name the desktop knows the game by: its menu entry, icons and
// software-centre data are all filed under it. The X11 window class and the
// Wayland app id are taken from these two, so a dock or task switcher can
// match the running window to its entry.
constexpr char kDesktopId[] = "io.github.numapp.NumApp";

}  // namespace

CGameApp::CGameApp(int& argc, char** argv) : CWinApp(argc, argv)
{
    setApplicationName(QString::fromLatin1(kDesktopId));
    setDesktopFileName(QString::fromLatin1(kDesktopId));
}

// The game lives exactly as long as its main window: once that closes there
// is nothing left to run.
void CGameApp::InitInstance()
{
    sessionEnd_.WatchDisplay();
    Enable3dControlsStatic();
    CGameDlg game(round_, record_, score_, manual_);
    SetMainWindow(&game);
    game.DoModal();
    SetMainWindow(nullptr);
}

void CGameApp::KeepRecordIn(const std::string& folder)
{
    UseRecordFolder(folder, record_);
}
