// "あなたの成績": the all-time and this-run results and the average tries.
#pragma once

#include "dialogs/dialog.h"

class RecordStore;

// Shows and clears the record it is given, which must outlive it; every
// opening reads the values afresh.
class CScoreDlg : public CDialog {
public:
    explicit CScoreDlg(RecordStore& record);

protected:
    bool OnInitDialog() override;
    std::span<const CommandEntry> MessageMap() const override;

private:
    void FillValues();
    // Shows a value, and adds it with its caption to what is spoken.
    void ShowValue(int id, const char* caption, const QString& value, QStringList& spoken);
    void OnClear();

    static const CommandEntry kMessageMap[];
    RecordStore& record_;
};
