#include "windows/score_dlg.h"

#include "resources/control_ids.h"
#include "record/record_store.h"
#include "windows/record_warning.h"
#include "resources/resources.h"
#include "resources/texts.h"
#include "dialogs/win_app.h"

namespace {
// "3勝 1敗".
QString WinsLosses(int wins, int losses)
{
    return QString::asprintf(kFormatWinsLosses, wins, losses);
}
}  // namespace

const CommandEntry CScoreDlg::kMessageMap[] = {
    OnCommand<&CScoreDlg::OnClear>(IDC_CLEAR),
};

CScoreDlg::CScoreDlg(RecordStore& record) : CDialog(IDD_SCORE), record_(record) {}

std::span<const CommandEntry> CScoreDlg::MessageMap() const { return kMessageMap; }

bool CScoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillValues();
    return true;
}

// One read of the record, so the three values belong to the same moment
// even while another copy counts. The read writes what is pending first.
void CScoreDlg::FillValues()
{
    ScoreRecord record{};
    SaveOrWarn(record_, [&] { record = record_.Read(); });
    QStringList spoken;
    ShowValue(IDC_TOTAL, kCaptionTotal, WinsLosses(record.totalWins, record.totalLosses), spoken);
    ShowValue(IDC_THIS_RUN, kCaptionThisRun, WinsLosses(record.runWins, record.runLosses), spoken);
    // QString::asprintf formats in the C locale whatever the desktop's, so the
    // average keeps its decimal point.
    ShowValue(IDC_AVERAGE, kCaptionAverage, QString::asprintf(kFormatAverage, AverageTries(record)), spoken);
    // A screen reader reading the window as it opens passes over a text of
    // fewer than three words, as the captions and the bare values are: it
    // reads the window's description instead, each value with its caption
    // ("あなたの今回の成績 1勝 0敗"). On the screen, where a screen reader's
    // review reads each label, caption and value are each read once.
    SetAccessibleDescription(spoken.join(u'\n'));
}

void CScoreDlg::ShowValue(int id, const char* caption, const QString& value, QStringList& spoken)
{
    SetDlgItemText(id, value);
    spoken << QString::fromUtf8(caption) + QLatin1Char(' ') + value;
}

void CScoreDlg::OnClear()
{
    const int answer = AfxMessageBox(QString::fromUtf8(kTextClearQuestion),
                                     MessageIcon::Question, MessageButtons::YesNo);
    if (answer != IDYES)
        return;
    SaveOrWarn(record_, [this] { record_.ClearRecord(); });
    FillValues();
}
