// "あなたの成績": the all-time and this-run results and the average tries.
#pragma once

#include "dialog.h"

class RecordStore;

class CScoreDlg : public CDialog {
public:
    CScoreDlg();
    // Opens the window modally on this record; every value is read afresh.
    int DoModal(RecordStore& record);

protected:
    bool OnInitDialog() override;
    std::span<const CommandEntry> MessageMap() const override;

private:
    void FillValues();
    void OnClear();

    static const CommandEntry kMessageMap[];
    RecordStore* record_ = nullptr;
};
