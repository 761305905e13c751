#include "windows/game_dlg.h"

#include "windows/about_dlg.h"
#include "resources/control_ids.h"
#include "windows/game_commands.h"
#include "windows/manual_dlg.h"
#include "windows/record_warning.h"
#include "resources/resources.h"
#include "game/round.h"
#include "windows/score_dlg.h"
#include "windows/spoken_names.h"
#include "resources/texts.h"
#include "dialogs/win_app.h"

#include <QDialog>
#include <QKeyEvent>
#include <QObject>

#include <functional>
#include <utility>

// The two flags a box can have, the left button's and the right button's.
struct BoardFlag {
    void (*setAt)(RoundState& round, std::optional<int> position);
    std::optional<int> (*position)(const RoundState& round);
};

namespace {

constexpr BoardFlag kSelection{SelectAt, SelectedPosition};
constexpr BoardFlag kMark{MarkAt, MarkedPosition};

constexpr char kFontFace[] = "ＭＳ　ゴシック";

constexpr QColor kResultRed(255, 0, 0);
constexpr QColor kSelectionYellow(250, 200, 0);
constexpr QColor kMarkRed(250, 0, 200);
constexpr QColor kPlainBlue(0, 170, 250);

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// Runs `then` once, from the window's loop, after the window's first paint
// has gone to the screen.
class CGameDlg::AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> then) : then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, then_, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

std::span<const CommandEntry> CGameDlg::MessageMap() const { return GameCommandHandlers(); }

CGameDlg::CGameDlg(RoundState& round, RecordStore& record, CScoreDlg& score, CManualDlg& manual)
    : CDialog(IDD_GAME), round_(round), record_(record), score_(score), manual_(manual)
{
    icon_ = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    record_.OpenRecord();
    resultFont_.CreateFont(50, 20, 900, Text(kFontFace));
    listFont_.CreateFont(18, 8, 700, Text(kFontFace));
    digitFont_.CreateFont(45, 20, 900, Text(kFontFace));
    blackBrush_.CreateSolidBrush(QColor(0, 0, 0));
    whiteBrush_.CreateSolidBrush(QColor(255, 255, 255));
    greenBrush_.CreateSolidBrush(QColor(0, 255, 0));
}

CGameDlg::~CGameDlg() = default;

bool CGameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    SetItemFont(IDC_RESULT, resultFont_);
    SetItemFont(IDC_HISTORY, listFont_);
    for (int position = 1; position <= kDigitCount; ++position)
        SetItemFont(DigitBoxId(position), digitFont_);

    const QString aboutItem = AfxGetApp()->LoadString(IDS_ABOUTBOX);
    if (!aboutItem.isEmpty()) {
        AppendMenuSeparator();
        AppendMenuItem(IDM_ABOUTBOX, aboutItem);
    }
    SetIcon(icon_);

    ShowFreshBoard();
    NameControls();

    // Written once the window is on the screen, so that a slow disk never
    // holds up its first sight, with what a new NumApp.dat needs.
    record_.BeginRun(RecordWrite::AfterPaint);
    StartRound(round_);
    NameDigitBoxes();
    startOfRun_ = std::make_unique<AfterFirstPaint>(window(), [this] { WriteStartOfRun(); });
    return true;
}

// Any count before it has written the start already. The message box opens
// over the window, which is on the screen now; a record that opened but
// could not start the run is no better off than one that did not open.
void CGameDlg::WriteStartOfRun()
{
    record_.WritePending();
    if (!record_.persistent())
        WarnRecordNotSaved(record_);
}

void CGameDlg::OnCtlColor(CtlColor& colour, int controlId)
{
    CDialog::OnCtlColor(colour, controlId);
    colour.transparent = true;

    if (controlId == IDC_RESULT) {
        colour.textColor = kResultRed;
        colour.background = greenBrush_.brush();
        return;
    }
    const int position = controlId - IDC_DIGIT1 + 1;
    if (position < 1 || position > kDigitCount)
        return;
    if (RoundOver(round_)) {
        colour.textColor = kResultRed;
        colour.background = whiteBrush_.brush();
        return;
    }
    if (AtPosition(round_.selected, position))
        colour.textColor = kSelectionYellow;
    else if (AtPosition(round_.marked, position))
        colour.textColor = kMarkRed;
    else
        colour.textColor = kPlainBlue;
    colour.background = blackBrush_.brush();
}

// A box is hit with its edges included: the pixel column just right of the
// box and the row just below it still count, as with an inclusive test on a
// rectangle whose right and bottom lie one past its last pixel.
std::optional<int> CGameDlg::DigitBoxAt(QPoint client) const
{
    for (int position = 1; position <= kDigitCount; ++position) {
        const QRect box = ItemRect(DigitBoxId(position));
        const bool insideX = box.left() <= client.x() && client.x() <= box.left() + box.width();
        const bool insideY = box.top() <= client.y() && client.y() <= box.top() + box.height();
        if (insideX && insideY)
            return position;
    }
    return std::nullopt;
}

void CGameDlg::OnLButtonDown(QPoint client)
{
    MoveFlag(kSelection, DigitBoxAt(client));
    CDialog::OnLButtonDown(client);
}

void CGameDlg::OnRButtonDown(QPoint client)
{
    MoveFlag(kMark, DigitBoxAt(client));
    CDialog::OnRButtonDown(client);
}

// The keyboard's way to the board. Keys go through the same handlers as the
// buttons and presses they stand for, so the board ends up the same; they
// are taken before the focused control, which would otherwise move the
// focus on Left and Right or search the history for a typed digit.
bool CGameDlg::OnKeyDown(const QKeyEvent& key)
{
    const GameCommand* command = CommandForKey(key);
    if (!command)
        return false;
    // A held key repeats. TRY and the swap act once per press, as their
    // buttons do: a held T would otherwise spend the round's tries on one
    // board, and a held S undo its own swap.
    if (key.isAutoRepeat() && command->oncePerPress)
        return true;
    switch (command->action) {
    case GameAction::Press:
        // A greyed button (TRY once the round is over) takes no key either;
        // the key is still used up, not passed on to the focused control.
        if (IsItemEnabled(command->id))
            SendCommand(command->id);
        else if (RoundOver(round_))
            Announce(Text(kSpokenRoundOver));
        break;
    case GameAction::SpeakKeys: Announce(SpokenKeyList()); break;
    case GameAction::SelectLeft: StepFlag(kSelection, -1); break;
    case GameAction::SelectRight: StepFlag(kSelection, 1); break;
    case GameAction::MarkLeft: StepFlag(kMark, -1); break;
    case GameAction::MarkRight: StepFlag(kMark, 1); break;
    }
    return true;
}

// A press puts the flag on the box under it, or takes it off the board.
void CGameDlg::MoveFlag(const BoardFlag& flag, std::optional<int> position)
{
    const std::optional<int> before = flag.position(round_);
    flag.setAt(round_, position);
    RepaintDigits();
    AnnounceFlagMove(before, flag.position(round_));
}

// A key moves it one box, as a press on that box would.
void CGameDlg::StepFlag(const BoardFlag& flag, int step)
{
    MoveFlag(flag, NextPosition(flag.position(round_), step));
}

void CGameDlg::OnSysCommand(int commandId)
{
    if ((commandId & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(commandId);
}

void CGameDlg::OnTry()
{
    const TryOutcome outcome = EvaluateTry(round_);
    switch (outcome.kind) {
    case TryOutcome::Kind::Duplicate:
        AfxMessageBox(Text(outcome.text), MessageIcon::Exclamation, MessageButtons::Ok);
        return;
    case TryOutcome::Kind::Miss:
        ShowResult(Text(outcome.text), round_.tryCount);
        ListAddString(IDC_HISTORY, Text(outcome.historyLine), HistoryLineName(Text(outcome.historyLine)));
        break;
    case TryOutcome::Kind::Won:
        EndRound();
        ShowResult(Text(outcome.text), outcome.triesUsed);
        record_.CountWin(outcome.triesUsed, RecordWrite::AfterPaint);
        break;
    case TryOutcome::Kind::Lost:
        EndRound();
        ShowDigits();
        ShowResult(Text(outcome.text), round_.tryCount, ShownDigits());
        record_.CountLoss(RecordWrite::AfterPaint);
        break;
    }
    RepaintDigits();
    AnnounceItem(IDC_RESULT);
    if (RoundOver(round_))
        WriteRecordAfterPaint();
}

// A round's end is painted first, then its held count goes to the file, so
// a slow disk never delays what the player sees; the count is still in the
// file before the next input is handled.
void CGameDlg::WriteRecordAfterPaint()
{
    UpdateWindow();
    SaveOrWarn(record_, [this] { record_.WritePending(); });
}

// TRY greys once the round is over. The focus it had goes on to 次のゲーム,
// where Enter starts the next round; greyed, TRY would leave the focus to
// the window, where Enter leaves the game.
void CGameDlg::EndRound()
{
    if (ItemHasFocus(IDC_TRY))
        GotoDlgCtrl(IDC_NEXT_GAME);
    EnableItem(IDC_TRY, false);
}

void CGameDlg::OnKeypad(int id)
{
    ApplyKey(round_, id == IDC_PLUS_ONE    ? kKeyPlusOne
                     : id == IDC_MINUS_ONE ? kKeyMinusOne
                                           : DigitOfKeyId(id));
    ShowDigits();
    AnnounceSelectedBox();
}

// Both boxes change: the board is read out whole.
void CGameDlg::OnSwap()
{
    SwapDigits(round_);
    ShowDigits();
    if (!SelectedPosition(round_))
        Announce(Text(kSpokenNoSelection));
    else if (!MarkedPosition(round_))
        Announce(Text(kSpokenNoMark));
    else
        AnnounceFrame(DigitBoxId(1));
}

void CGameDlg::OnNextGame()
{
    const bool givingUp = RoundInPlay(round_);
    if (!AbandonRoundConfirmed())
        return;
    ListReset(IDC_HISTORY);
    EnableItem(IDC_TRY, true);
    ShowFreshBoard();
    StartRound(round_);
    Invalidate();
    NameDigitBoxes();
    AnnounceItem(IDC_RESULT);
    if (givingUp)
        WriteRecordAfterPaint();
}

void CGameDlg::OnScore() { score_.DoModal(); }

// The help key reaches this window from every window, the manual included:
// the manual already open is all the help there is.
void CGameDlg::OnHelp()
{
    if (manual_.IsOpen())
        return;
    manual_.DoModal();
}

void CGameDlg::OnOK() { LeaveGame(IDOK); }

void CGameDlg::OnCancel() { LeaveGame(IDCANCEL); }

void CGameDlg::LeaveGame(int result)
{
    if (!AbandonRoundConfirmed())
        return;
    // Over the window still open, the one box for what the file never took.
    CloseRecordOrWarn(record_);
    EndDialog(result);
}

bool CGameDlg::AbandonRoundConfirmed()
{
    if (!RoundInPlay(round_))
        return true;
    const int answer = AfxMessageBox(Text(kTextAbandonQuestion), MessageIcon::Question,
                                     MessageButtons::YesNo);
    if (answer != IDYES)
        return false;
    // Written by the caller: with the next round's board, or at the close.
    record_.CountLoss(RecordWrite::AfterPaint);
    return true;
}

void CGameDlg::ShowDigits()
{
    for (int position = 1; position <= kDigitCount; ++position)
        SetDlgItemText(DigitBoxId(position), Text(AtPosition(round_.shown, position)));
    NameDigitBoxes();
}

// Every change of the flags or of the round's end comes through here.
void CGameDlg::RepaintDigits()
{
    for (int position = 1; position <= kDigitCount; ++position)
        InvalidateItem(DigitBoxId(position));
    NameDigitBoxes();
}

void CGameDlg::ShowResult(const QString& text, int tryNumber, const QString& secret)
{
    SetDlgItemText(IDC_RESULT, text);
    SetItemAccessibleName(IDC_RESULT, ResultBoxName(text, tryNumber, secret));
}

void CGameDlg::ShowFreshBoard()
{
    ShowResult(Text(kTextNoResult), 0);
    for (int position = 1; position <= kDigitCount; ++position)
        SetDlgItemText(DigitBoxId(position), QStringLiteral("0"));
}

QString CGameDlg::ShownDigits() const
{
    QString digits;
    for (const std::string& digit : round_.shown)
        digits += Text(digit);
    return digits;
}

void CGameDlg::NameDigitBoxes()
{
    const bool over = RoundOver(round_);
    QStringList names;
    for (int position = 1; position <= kDigitCount; ++position) {
        const QString digit = Text(AtPosition(round_.shown, position));  // what the box shows
        const DigitBoxState state{
            .selected = AtPosition(round_.selected, position) != 0,
            .marked = AtPosition(round_.marked, position) != 0,
            .answer = over && digit == QString::number(AtPosition(round_.secret, position)),
        };
        names << DigitBoxName(position, digit, state);
        SetItemAccessibleName(DigitBoxId(position), names.back());
    }
    SetFrameAccessibleName(DigitBoxId(1), BoardName(names));
}

// A screen reader reads out only what takes the focus, so each change of the
// board is announced (CDialog::Announce): the box a key changed, the result
// of each try.
void CGameDlg::AnnounceBox(std::optional<int> position)
{
    if (position)
        AnnounceItem(DigitBoxId(*position));
}

// A key that edits the selected box: the box, or why nothing changed.
void CGameDlg::AnnounceSelectedBox()
{
    if (SelectedPosition(round_))
        AnnounceBox(SelectedPosition(round_));
    else
        Announce(Text(kSpokenNoSelection));
}

// A press moves the selection or the mark to a box, or takes it off the
// board: then the box it left is read out, plain again.
void CGameDlg::AnnounceFlagMove(std::optional<int> before, std::optional<int> after)
{
    AnnounceBox(after ? after : before);
}

// The key list is read out with the window when it first has the keyboard;
// from then on, as when a message box closes, the window is read without it.
void CGameDlg::OnActivate(bool active)
{
    if (!active)
        SetAccessibleDescription({});
}

void CGameDlg::NameControls()
{
    for (const GameCommand& command : GameCommands()) {
        if (command.spokenName)
            SetItemAccessibleName(command.id, Text(command.spokenName));
        if (const std::optional<QString> tip = ToolTip(command)) {
            SetItemToolTip(command.id, *tip);
            SetItemAccessibleDescription(command.id, SpeakableText(*tip));
        }
    }
    SetItemAccessibleName(IDC_HISTORY, Text(kSpokenHistoryName));
    SetAccessibleDescription(SpokenKeyList());
}
