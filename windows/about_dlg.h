// "ﾊﾞｰｼﾞｮﾝ情報 数当てゲーム": the version box, from the window menu.
#pragma once

#include "dialogs/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
