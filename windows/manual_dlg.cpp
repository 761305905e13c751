#include "windows/manual_dlg.h"

#include "resources/control_ids.h"
#include "resources/manual_texts.h"
#include "resources/resources.h"

#include <QRect>
#include <QStringList>

#include <array>

namespace {
// The three pages share one place, larger than the template gives them.
constexpr QRect kPageArea(10, 20, 390, 250);

constexpr int kFirstPage = 1;
constexpr int kLastPage = 3;

// The version page is made of four controls; the other pages of one each.
constexpr std::array kVersionPage = {
    IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT, IDC_VERSION_ICON};

// The text that stands for a whole page when it is read out.
constexpr std::array kPageTexts = {IDC_VERSION_PAGE, IDC_RULES_PAGE, IDC_INSTRUCTIONS_PAGE};
}  // namespace

const CommandEntry CManualDlg::kMessageMap[] = {
    OnCommand<&CManualDlg::OnBack>(IDC_BACK),
    OnCommand<&CManualDlg::OnForward>(IDC_FORWARD),
};

CManualDlg::CManualDlg() : CDialog(IDD_MANUAL) {}

std::span<const CommandEntry> CManualDlg::MessageMap() const { return kMessageMap; }

bool CManualDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    for (int id : {IDC_VERSION_PAGE, IDC_RULES_PAGE, IDC_INSTRUCTIONS_PAGE})
        MoveItem(id, kPageArea);
    MoveItem(IDC_VERSION_NAME, QRect(111, 100, 200, 20));
    // The copyright line needs more than 200 pixels in this font: it runs on
    // to the pages' right edge rather than being cut off.
    MoveItem(IDC_COPYRIGHT, QRect(111, 120, kPageArea.x() + kPageArea.width() - 111, 20));
    MoveItem(IDC_VERSION_ICON, QRect(50, 100, 32, 32));

    page_ = kFirstPage;
    ShowPage();

    SetDlgItemText(IDC_RULES_PAGE, QString::fromUtf8(kTextRules));
    SetDlgItemText(IDC_INSTRUCTIONS_PAGE, QString::fromUtf8(kTextInstructions));
    // The version page reads as one text, as it shows: its heading, the
    // name with the version and the copyright. Each of its three texts reads
    // so; a screen reader reading the window says a text it meets again once.
    const QString versionPage = QStringList{GetDlgItemText(IDC_VERSION_PAGE).trimmed(),
                                            GetDlgItemText(IDC_VERSION_NAME),
                                            GetDlgItemText(IDC_COPYRIGHT)}
                                    .join(QLatin1Char(' '));
    for (int id : {IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT})
        SetItemAccessibleName(id, versionPage);
    return true;
}

void CManualDlg::OnBack()
{
    if (page_ == kFirstPage)
        return;
    --page_;
    ShowPage();
    AnnounceItem(kPageTexts[page_ - 1]);
}

void CManualDlg::OnForward()
{
    if (page_ == kLastPage)
        return;
    ++page_;
    ShowPage();
    AnnounceItem(kPageTexts[page_ - 1]);
}

// Shows the current page alone; each arrow is usable while there is a page
// in its direction.
void CManualDlg::ShowPage()
{
    for (int id : kVersionPage)
        ShowItem(id, page_ == 1);
    ShowItem(IDC_RULES_PAGE, page_ == 2);
    ShowItem(IDC_INSTRUCTIONS_PAGE, page_ == 3);
    EnableItem(IDC_BACK, page_ != kFirstPage);
    EnableItem(IDC_FORWARD, page_ != kLastPage);
}
