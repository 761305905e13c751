// The manual: its three pages, the arrows that page through them, the texts
// of the rules and the instructions, and whether every line can be read.
#include "game_dlg.h"
#include "manual_dlg.h"
#include "manual_texts.h"
#include "round.h"
#include "score_dlg.h"
#include "win_app.h"
#include "window_test_support.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {
// These numbers must match the ids the windows give their controls, since the tests find each
// control by its number.
constexpr int IDC_VERSION_PAGE = 1020;
constexpr int IDC_RULES_PAGE = 1021;
constexpr int IDC_INSTRUCTIONS_PAGE = 1022;
constexpr int IDC_VERSION_NAME = 1024;
constexpr int IDC_COPYRIGHT = 1025;
constexpr int IDC_VERSION_ICON = 1026;
constexpr int IDC_BACK = 1028;
constexpr int IDC_FORWARD = 1029;
// Belongs to the game window, unlike the ids above, which are looked up in the manual.
constexpr int IDC_SCORE_BUTTON = 3;

// Listed in the same order as in kAllPageControls. Observe collects the ids in that order, and
// comparing two QLists depends on order.
const QList<int> kVersionPage = {IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT,
                                 IDC_VERSION_ICON};
// Observe asks only about these, so a control added to a page must be added here before the tests
// notice when it shows.
const QList<int> kAllPageControls = {IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT,
                                     IDC_VERSION_ICON, IDC_RULES_PAGE, IDC_INSTRUCTIONS_PAGE};

// Spelled out here and not taken from manual_texts.h, so that a change in either place shows up.
// The comparison is byte for byte: full-width and half-width brackets both occur and must stay as
// they are. An empty string is a blank line on the page.
const QStringList kRulesLines = {
    u"【数当てゲームルール説明】"_s,
    u""_s,
    u"皆さんよくご存知の数当てゲームのルールですが、地方ルールなどがあると思いますので、ここで本ゲームでのルールを説明しておきます。"_s,
    u""_s,
    u"まず、４桁の数字は全て異なる数字で 同じ数字は２度使われません。"_s,
    u"そして、４桁の数字を決めて『ＴＲＹ！』すると緑色のボックスにＴＲＹの結果が表示されます。"_s,
    u"１Ｂというのは｢1ブロック｣のことで、ＴＲＹした４桁の数字に数字とその位置まで正解と同じものが１つあるという意味です。"_s,
    u"１Ｈというのは｢１ヒット｣のことで、ＴＲＹした４桁の数字に正解にも含まれている数字が１つあるが位置が違うという意味です。"_s,
    u"つまり、「０Ｂ４Ｈ」となるとあとはそれらの数字の入れ替えるだけで「大当たり」となり、｢４Ｂ｣というのは｢大当たり｣のことです。"_s,
    u""_s,
    u"最後に、ＴＲＹできるのは１０回までで、１０回で大当たり出来なければ負けとなります。"_s,
    u"同じ数字で何回でもＴＲＹできてしまうので無駄なＴＲＹ回数を増やさないように注意してください。"_s,
};

// Compared in the same way as the rules. A long entry is one line of the text, however many rows
// the label wraps it into.
const QStringList kInstructionsLines = {
    u"【数当てゲーム操作説明】"_s,
    u""_s,
    u"このゲームは全ての操作をマウス操作で行います。キーボードは使用しません。"_s,
    u""_s,
    u"まず数字をクリック(クリックされた数字は黄色になる。)して下の数字キーを押して数字を決めます。数字を４桁とも決めたらＴＲＹ！キーを押します。緑色のボックスにＴＲＹの結果が表示されるのでそれを参考に次の数字を決めていって下さい。"_s,
    u"この結果は右側の｢はずれデータ｣欄に残されていくので 参考データとして役立ちます。また現在のＴＲＹ回数もここで把握します。"_s,
    u"その他の操作として数次を右クリックすると数字が赤くなり、この状態で｢←→｣キーを押すと黄色の数字と赤色の数字を入れ替えます。それから｢+1｣｢-1｣キーはそれぞれ黄色の数字を1プラス1マイナスします。"_s,
    u"以上が主な操作です。"_s,
    u""_s,
    u"ゲームの途中で(1回以上ＴＲＹした状態)で｢次のゲーム｣をするとそのゲームは負けになってしまいますので途中で投げ出さずに最後までやり遂げましょう。"_s,
};
// A page's text: its lines, each ended by a line feed.
QByteArray PageBytes(const QStringList& lines)
{
    // join puts line feeds only between the lines, so the last one is added by hand: "a" and "b"
    // become "a\nb\n".
    return (lines.join(u'\n') + u'\n').toUtf8();
}

// What the window shows at a moment: the page number, the controls visible,
// and whether each arrow can be pressed.
struct PageState {
    // No page has the number 0, so a state that was never observed fails against any expected
    // page.
    int page = 0;
    QList<int> visible;
    bool backEnabled = false;
    bool forwardEnabled = false;
};

PageState Observe(const CManualDlg& manual)
{
    PageState state;
    state.page = manual.page();
    for (int id : kAllPageControls) {
        // isVisibleTo asks whether the control would show if the window did, so the answer depends
        // on what the manual has hidden and not on whether the window is on screen.
        if (manual.GetDlgItem(id)->isVisibleTo(manual.window()))
            state.visible.append(id);
    }
    state.backEnabled = manual.IsItemEnabled(IDC_BACK);
    state.forwardEnabled = manual.IsItemEnabled(IDC_FORWARD);
    return state;
}

PageState Expected(int page)
{
    // A number other than 1 or 2 falls through to the instructions, so callers must stay within 1
    // to 3.
    const QList<int> visible = page == 1   ? kVersionPage
                               : page == 2 ? QList<int>{IDC_RULES_PAGE}
                                           : QList<int>{IDC_INSTRUCTIONS_PAGE};
    // Back is greyed only on page 1 and forward only on page 3. Page 2 therefore gives both arrows
    // enabled.
    return {page, visible, page != 1, page != 3};
}

// Presses an arrow. A greyed arrow cannot be clicked, so its command is sent
// directly: the window must still not leave the first or the last page.
void Press(CManualDlg& manual, QChar arrow)
{
    // Any character other than '<' counts as forward; the test data uses only the two arrows.
    const int id = arrow == u'<' ? IDC_BACK : IDC_FORWARD;
    // The state is asked for again at each press. In ">>>>" the first two presses are clicks, and
    // the last two, on page 3, go out as commands.
    if (manual.IsItemEnabled(id))
        Click(manual, id);
    else
        manual.SendCommand(id);
}
}  // namespace

// The tests share one manual window, so each opening relies on the window going back to its first
// page by itself. Steps run inside the modal loop through OpenAnd and usually just collect a
// PageState, which is compared once the window has closed.
class ManualWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheVersionPage();
    void arrowsPage_data();
    void arrowsPage();
    void reopensOnTheFirstPage_data();
    void reopensOnTheFirstPage();
    void pagesHoldTheirTexts();
    void everyLineFitsInTheWindow_data();
    void everyLineFitsInTheWindow();
    void helpKeyInTheScoreWindowOpensTheManual();
    void keysPageTheManual();
    void pagesAreReadAloud();

private:
    // WhileOpen cancels a window that the step has left open, so steps that only look need not
    // close it. The returned value is that of DoModal, by which a test can tell how the window
    // ended.
    int OpenAnd(const std::function<void()>& inside)
    {
        return WhileOpen(manual_, [&] { return manual_.DoModal(); }, inside);
    }
    // A failed QCOMPARE returns from this function only. The test is marked as failed, but its
    // remaining lines still run.
    static void Compare(const PageState& actual, const PageState& expected);

    CManualDlg manual_;
};

void ManualWindowTest::Compare(const PageState& actual, const PageState& expected)
{
    QCOMPARE(actual.page, expected.page);
    QCOMPARE(actual.visible, expected.visible);
    QCOMPARE(actual.backEnabled, expected.backEnabled);
    QCOMPARE(actual.forwardEnabled, expected.forwardEnabled);
}

void ManualWindowTest::opensOnTheVersionPage()
{
    PageState state;
    QList<QRect> places;
    OpenAnd([&] {
        state = Observe(manual_);
        for (int id : {IDC_VERSION_PAGE, IDC_RULES_PAGE, IDC_INSTRUCTIONS_PAGE, IDC_VERSION_NAME,
                       IDC_COPYRIGHT, IDC_VERSION_ICON})
            places.append(manual_.ItemRect(id));
    });
    Compare(state, Expected(1));
    const QRect page(10, 20, 390, 250);
    // The rectangles must come in the order of the ids in the loop above.
    QCOMPARE(places, (QList<QRect>{page, page, page, QRect(111, 100, 200, 20),
                                   QRect(111, 120, 289, 20), QRect(50, 100, 32, 32)}));
}

void ManualWindowTest::arrowsPage_data()
{
    QTest::addColumn<QString>("presses");
    QTest::addColumn<int>("page");
    QTest::newRow("forward once: rules") << ">" << 2;
    QTest::newRow("forward twice: instructions") << ">>" << 3;
    QTest::newRow("back from the instructions: rules") << ">><" << 2;
    QTest::newRow("back to the version page") << "><" << 1;
    QTest::newRow("all the way and back") << ">><<" << 1;
    QTest::newRow("back on the first page stays") << "<" << 1;
    // Pages 1, 2, 3, 3, 3: the last two presses have no effect.
    QTest::newRow("forward on the last page stays") << ">>>>" << 3;
    // Pages 1, 2, 3, 2, 1, 1, 1.
    QTest::newRow("back past the first page") << ">><<<<" << 1;
    // Pages 1, 2, 1, 1, 2. If the extra press back were counted below the first page, the press
    // forward would end on page 1 instead of 2.
    QTest::newRow("back past the first page, then forward") << "><<>" << 2;
}

void ManualWindowTest::arrowsPage()
{
    QFETCH(QString, presses);
    QFETCH(int, page);

    PageState state;
    OpenAnd([&] {
        for (QChar arrow : presses)
            Press(manual_, arrow);
        state = Observe(manual_);
    });
    Compare(state, Expected(page));
}

void ManualWindowTest::reopensOnTheFirstPage_data()
{
    // The test compares these words literally, and anything but "button" and "escape" closes the
    // window through its close box.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("閉じる") << "button" << IDOK;
    QTest::newRow("Escape") << "escape" << IDCANCEL;
    QTest::newRow("close box") << "close" << IDCANCEL;
}

void ManualWindowTest::reopensOnTheFirstPage()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    int pageAtClose = 0;
    const int closed = OpenAnd([&] {
        Press(manual_, u'>');
        Press(manual_, u'>');
        // Taken before closing, to prove that the window really left from the last page. Otherwise
        // reopening on page 1 would show nothing.
        pageAtClose = manual_.page();
        if (how == u"button")
            Click(manual_, IDOK);
        else if (how == u"escape")
            QTest::keyClick(manual_.window()->focusWidget(), Qt::Key_Escape);
        else
            manual_.window()->close();
    });
    QCOMPARE(pageAtClose, 3);
    QCOMPARE(closed, result);

    PageState reopened;
    OpenAnd([&] { reopened = Observe(manual_); });
    Compare(reopened, Expected(1));
}

void ManualWindowTest::pagesHoldTheirTexts()
{
    const QByteArray rules = PageBytes(kRulesLines);
    const QByteArray instructions = PageBytes(kInstructionsLines);
    // The constants are checked apart from the window, so a failure tells a wrong text from one
    // that was changed on its way to the label.
    QCOMPARE(QByteArray(kTextRules), rules);
    QCOMPARE(QByteArray(kTextInstructions), instructions);

    QByteArray shownRules, shownInstructions;
    OpenAnd([&] {
        // Read while the version page shows: the hidden labels must already hold their texts when
        // the window opens.
        shownRules = manual_.GetDlgItemText(IDC_RULES_PAGE).toUtf8();
        shownInstructions = manual_.GetDlgItemText(IDC_INSTRUCTIONS_PAGE).toUtf8();
    });
    QCOMPARE(shownRules, rules);
    QCOMPARE(shownInstructions, instructions);
}

void ManualWindowTest::everyLineFitsInTheWindow_data()
{
    QTest::addColumn<QString>("presses");
    QTest::addColumn<int>("pageLabel");
    // The presses must lead to the page whose label stands beside them; the test checks that this
    // label is among the visible ones.
    QTest::newRow("version page") << "" << IDC_VERSION_PAGE;
    QTest::newRow("rules") << ">" << IDC_RULES_PAGE;
    QTest::newRow("instructions") << ">>" << IDC_INSTRUCTIONS_PAGE;
}

void ManualWindowTest::everyLineFitsInTheWindow()
{
    QFETCH(QString, presses);
    QFETCH(int, pageLabel);

    OpenAnd([&] {
        for (QChar arrow : presses)
            Press(manual_, arrow);
        const QRect client = manual_.window()->rect();
        const QList<const StaticLabel*> texts = VisibleTexts(manual_);
        // Without this check an empty list, or the wrong page, would pass the loop below with
        // nothing tested.
        QVERIFY(texts.contains(manual_.GetDlgItem(pageLabel)));
        for (const StaticLabel* label : texts) {
            QVERIFY2(client.contains(label->geometry()), qPrintable(label->text()));
            QVERIFY2(TextFitsLabel(*label), qPrintable(label->text()));
        }
        // Checked on its own by its id. Its geometry is the same while it is hidden, so the check
        // holds on the other pages too.
        QVERIFY(client.contains(manual_.GetDlgItem(IDC_VERSION_ICON)->geometry()));
    });
}

// F1 reaches the main window from the score window on top of it, and the
// manual opens over both, on its first page.
void ManualWindowTest::helpKeyInTheScoreWindowOpensTheManual()
{
    // Declared first and so destroyed last: the windows are gone before the current directory
    // changes back and the folder is removed.
    const ScratchDirectory directory;  // the game window opens NumApp.dat here
    QVERIFY(directory.isValid());
    RoundState round;
    CScoreDlg score;
    // The game gets the fixture's own manual window, so what F1 opens can be watched through
    // manual_.
    CGameDlg game(round, score, manual_);
    // F1 in the score window finds its way to the game through the application's main window, so
    // it has to be set before the loop starts.
    AfxGetApp()->SetMainWindow(&game);

    // Each step runs inside the modal loop that the step before it opened.
    // The timers are local so that none can fire after the test has ended.
    QTimer inGame, inScore, inManual;
    for (QTimer* step : {&inGame, &inScore, &inManual})
        step->setSingleShot(true);

    bool scoreWasOpen = false;
    bool scoreUnderManual = false;
    QString topWindow;  // the caption of the window on top
    PageState manualState;
    QObject::connect(&inGame, &QTimer::timeout, [&] {
        // Started before the click, because the click does not return until the score window has
        // closed. The timer then fires inside the score window's loop.
        inScore.start(0);
        Click(game, IDC_SCORE_BUTTON);
        // Reached once the score window is gone; it ends the game's loop so that DoModal below can
        // return.
        game.EndDialog(IDCANCEL);
    });
    QObject::connect(&inScore, &QTimer::timeout, [&] {
        scoreWasOpen = score.IsOpen();
        if (!scoreWasOpen)
            return;
        // The same pattern one level deeper: the key press returns only after the manual it opened
        // has closed.
        inManual.start(0);
        QTest::keyClick(score.window()->focusWidget(), Qt::Key_F1);
        // If F1 opened nothing, the timer is still waiting and would fire at a later point with no
        // manual up. If it has fired, stopping a single-shot timer changes nothing.
        inManual.stop();
        score.EndDialog(IDOK);
    });
    QObject::connect(&inManual, &QTimer::timeout, [&] {
        // Noted first, since closing the manual below lets the outer steps run on and close the
        // score window.
        scoreUnderManual = score.IsOpen();
        if (const QWidget* top = QApplication::activeModalWidget())
            topWindow = top->windowTitle();
        // Observing and clicking make sense only with the manual up. When it is not, manualState
        // keeps page 0 and the comparison fails.
        if (manual_.IsOpen()) {
            manualState = Observe(manual_);
            // Closing the manual starts the way back: the key press returns, the score window is
            // ended, then the game.
            Click(manual_, IDOK);
        }
    });

    // Queued before DoModal, which blocks here until the last step has ended the game.
    inGame.start(0);
    game.DoModal();
    // The game is a local object, so the application must not keep its address beyond this
    // function.
    AfxGetApp()->SetMainWindow(nullptr);

    // The checks follow the order of the steps, so the first failure names the step that broke the
    // chain.
    QVERIFY(scoreWasOpen);
    QVERIFY(scoreUnderManual);
    QCOMPARE(topWindow, u"説明書"_s);
    Compare(manualState, Expected(1));
    QVERIFY(!manual_.IsOpen());
}

// Tab moves to the arrows, Space and Enter press them; an arrow greyed
// under the focus leaves it to the window, where Enter closes.
void ManualWindowTest::keysPageTheManual()
{
    // The page after each arrow press: Space goes 1 to 2, Enter 2 to 3, then Space goes 3 to 2 and
    // Enter 2 to 1. The last Enter closes the window and adds no entry.
    QList<int> pages;
    bool tabReachedForward = false;
    const int result = OpenAnd([&] {
        QCOMPARE(manual_.window()->focusWidget(), manual_.GetDlgItem(IDOK));
        PressKey(manual_, Qt::Key_Tab);
        tabReachedForward = manual_.window()->focusWidget() == manual_.GetDlgItem(IDC_FORWARD);
        PressKey(manual_, Qt::Key_Space);
        pages << manual_.page();
        // This press reaches page 3 and greys the forward arrow while it holds the focus.
        PressKey(manual_, Qt::Key_Return);
        pages << manual_.page();
        PressKey(manual_, Qt::Key_Tab, Qt::ShiftModifier);  // from the window: back to "<<"
        // The focus is looked at before each Tab, so none is sent if Shift+Tab was enough. The
        // limit of three makes a focus that never arrives fail the next check and not loop
        // forever.
        for (int tab = 0; tab < 3 && manual_.window()->focusWidget() != manual_.GetDlgItem(IDC_BACK); ++tab)
            PressKey(manual_, Qt::Key_Tab);
        QCOMPARE(manual_.window()->focusWidget(), manual_.GetDlgItem(IDC_BACK));
        PressKey(manual_, Qt::Key_Space);
        pages << manual_.page();
        PressKey(manual_, Qt::Key_Return);
        pages << manual_.page();
        // The back arrow is greyed by now, so this Enter belongs to the window.
        PressKey(manual_, Qt::Key_Return);
    });
    QVERIFY(tabReachedForward);
    QCOMPARE(pages, (QList<int>{2, 3, 2, 1}));
    // IDOK proves that Enter closed the window; WhileOpen would have ended it with IDCANCEL.
    QCOMPARE(result, IDOK);
    QVERIFY(!manual_.IsOpen());
}

// Each page's texts are read to assistive technology while it shows, and
// the hidden pages are not.
void ManualWindowTest::pagesAreReadAloud()
{
    OpenAnd([&] {
        for (int page = 1; page <= 3; ++page) {
            // The icon is left out because only the texts are compared here, although kVersionPage
            // lists it.
            for (int id : {IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT, IDC_RULES_PAGE,
                           IDC_INSTRUCTIONS_PAGE}) {
                const QWidget* label = manual_.GetDlgItem(id);
                // What should be shown follows from the page the window reports, not from the loop
                // counter.
                const bool shown = manual_.page() == 1 ? kVersionPage.contains(id)
                                   : manual_.page() == 2 ? id == IDC_RULES_PAGE
                                                         : id == IDC_INSTRUCTIONS_PAGE;
                QCOMPARE(AccessiblyShown(label), shown);
                // Holds for the hidden labels too: only their shown state changes with the page,
                // not the name.
                QCOMPARE(AccessibleName(label), manual_.GetDlgItemText(id));
            }
            // The third press finds the forward arrow greyed, goes out as a command and stays on
            // page 3. The checks after the loop therefore read the other pages while they are
            // hidden.
            Press(manual_, u'>');
        }
        QCOMPARE(AccessibleName(manual_.GetDlgItem(IDC_RULES_PAGE)),
                 QString::fromUtf8(PageBytes(kRulesLines)));
        QCOMPARE(AccessibleName(manual_.GetDlgItem(IDC_VERSION_NAME)), u"数当てゲームVersion 1.0"_s);
    });
}

int main(int argc, char** argv)
{
    // The application comes before the test object, whose member is a window, and so also outlives
    // it.
    CWinApp app(argc, argv);
    ManualWindowTest test;
    // qExec returns the number of failures, which makes the exit status nonzero when a test fails.
    return QTest::qExec(&test, argc, argv);
}

#include "test_manual_window.moc"
