#include "windows/manual_dlg.h"

#include "resources/control_ids.h"
#include "resources/manual_texts.h"
#include "resources/resources.h"
#include "windows/spoken_names.h"

#include <QRect>
#include <QStringList>

#include <iterator>
#include <span>

namespace {
// The three pages share one place, larger than the template gives them.
constexpr QRect kPageArea(10, 20, 390, 250);

// Each page: the text that stands for it, which fills the pages' place and
// is read out when the page opens, and every control it shows. The version
// page is made of four controls; the other pages of one each.
struct Page {
    int text;
    std::span<const int> controls;
};
constexpr int kVersionControls[] = {IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT, IDC_VERSION_ICON};
constexpr int kRulesControls[] = {IDC_RULES_PAGE};
constexpr int kInstructionsControls[] = {IDC_INSTRUCTIONS_PAGE};
constexpr Page kPages[] = {
    {IDC_VERSION_PAGE, kVersionControls},
    {IDC_RULES_PAGE, kRulesControls},
    {IDC_INSTRUCTIONS_PAGE, kInstructionsControls},
};

constexpr int kFirstPage = 1;
constexpr int kLastPage = int(std::size(kPages));

const Page& PageNumbered(int page) { return kPages[static_cast<std::size_t>(page - kFirstPage)]; }
}  // namespace

const CommandEntry CManualDlg::kMessageMap[] = {
    OnCommand<&CManualDlg::OnTurn>(IDC_BACK),
    OnCommand<&CManualDlg::OnTurn>(IDC_FORWARD),
};

CManualDlg::CManualDlg() : CDialog(IDD_MANUAL) {}

std::span<const CommandEntry> CManualDlg::MessageMap() const { return kMessageMap; }

bool CManualDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    for (const Page& page : kPages)
        MoveItem(page.text, kPageArea);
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
        SetItemAccessibleName(id, SpeakableText(versionPage));
    for (int id : {IDC_RULES_PAGE, IDC_INSTRUCTIONS_PAGE})
        SetItemAccessibleName(id, SpeakableText(GetDlgItemText(id)));
    return true;
}

void CManualDlg::OnTurn(int id)
{
    const int page = id == IDC_FORWARD ? page_ + 1 : page_ - 1;
    if (page < kFirstPage || page > kLastPage)
        return;
    page_ = page;
    ShowPage();
    AnnounceItem(PageNumbered(page_).text);
}

// Shows the current page alone; each arrow is usable while there is a page
// in its direction.
void CManualDlg::ShowPage()
{
    for (int page = kFirstPage; page <= kLastPage; ++page) {
        for (int id : PageNumbered(page).controls)
            ShowItem(id, page == page_);
    }
    EnableItem(IDC_BACK, page_ != kFirstPage);
    EnableItem(IDC_FORWARD, page_ != kLastPage);
}
