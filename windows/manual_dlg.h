// "説明書": the version page, the rules and the operating instructions.
#pragma once

#include "dialogs/dialog.h"

class CManualDlg : public CDialog {
public:
    CManualDlg();
    int page() const { return page_; }

protected:
    bool OnInitDialog() override;
    std::span<const CommandEntry> MessageMap() const override;

private:
    // << and >>: the page before or after, if there is one.
    void OnTurn(int id);
    void ShowPage();

    static const CommandEntry kMessageMap[];
    int page_ = 1;
};
