// The manual: its three pages, the arrows that page through them, the texts
// of the rules and the instructions, and whether every line can be read.
#include "resources/control_ids.h"
#include "tests/support/dialog_items.h"
#include "tests/support/game_session.h"
#include "windows/game_dlg.h"
#include "windows/manual_dlg.h"
#include "resources/manual_texts.h"
#include "tests/support/modal_steps.h"
#include "tests/support/source_tree.h"
#include "record/record_store.h"
#include "game/round.h"
#include "windows/score_dlg.h"
#include "tests/support/test_main.h"
#include "dialogs/win_app.h"
#include "tests/support/window_test.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The order matters: Observe lists the visible controls in the order of kAllPageControls, and
// lists compare equal only in the same order.
const QList<int> kVersionPage = {IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT,
                                 IDC_VERSION_ICON};
// A control missing here would never be noticed on a wrong page, since Observe looks at these ids
// only.
const QList<int> kAllPageControls = {IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT,
                                     IDC_VERSION_ICON, IDC_RULES_PAGE, IDC_INSTRUCTIONS_PAGE};

// A page's lines; the text ends with a line feed, so the last piece after
// it is empty and is no line.
QStringList Lines(const QString& text)
{
    // "a\n\nb\n" splits into "a", "", "b" and "", and without the last piece it has three lines.
    // Empty lines inside the text keep their place, so line numbers match what the reader sees.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// What the window shows at a moment: the page number, the controls visible,
// and whether each arrow can be pressed.
struct PageState {
    // Page 0 does not exist, so a state that was never filled in fails against any expected page.
    int page = 0;
    QList<int> visible;
    bool backEnabled = false;
    bool forwardEnabled = false;
};

// Takes a copy of what is on view, so that a test can compare it after the window has closed.
PageState Observe(const CManualDlg& manual)
{
    PageState state;
    state.page = manual.page();
    for (int id : kAllPageControls) {
        // isVisibleTo() asks whether the control would show if its window did. The answer depends
        // on the paging alone and not on the window being on the screen.
        if (manual.GetDlgItem(id)->isVisibleTo(manual.window()))
            state.visible.append(id);
    }
    state.backEnabled = manual.GetDlgItem(IDC_BACK)->isEnabled();
    state.forwardEnabled = manual.GetDlgItem(IDC_FORWARD)->isEnabled();
    return state;
}

// Page 1 shows four controls and the other two pages one label each. Expected(2) is {2,
// {IDC_RULES_PAGE}, true, true}: on the middle page both arrows work.
PageState Expected(int page)
{
    const QList<int> visible = page == 1   ? kVersionPage
                               : page == 2 ? QList<int>{IDC_RULES_PAGE}
                                           : QList<int>{IDC_INSTRUCTIONS_PAGE};
    // The values follow the order of the fields in PageState: back is greyed on the first page
    // only, forward on the last page only.
    return {page, visible, page != 1, page != 3};
}

// Presses an arrow. A greyed arrow cannot be clicked, so its command is sent
// directly: the window must still not leave the first or the last page.
void Press(CManualDlg& manual, QChar arrow)
{
    // Any character other than '<' counts as forward.
    const int id = arrow == u'<' ? IDC_BACK : IDC_FORWARD;
    if (manual.GetDlgItem(id)->isEnabled())
        Click(manual, id);
    else
        manual.SendCommand(id);
}
}  // namespace

class ManualWindowTest : public WindowTest {
    Q_OBJECT

private slots:
    void opensOnTheVersionPage();
    void arrowsPage_data();
    void arrowsPage();
    void reopensOnTheFirstPage_data();
    void reopensOnTheFirstPage();
    void pageTextsAreLaidOutInLines_data();
    void pageTextsAreLaidOutInLines();
    void pageLinesQuoteTheirCharacters_data();
    void pageLinesQuoteTheirCharacters();
    void cornerBracketsKeepTheirWidth_data();
    void cornerBracketsKeepTheirWidth();
    void everyLineFitsInTheWindow_data();
    void everyLineFitsInTheWindow();
    void helpKeyInTheScoreWindowOpensTheManual();
    void keysPageTheManual();
    void pagesAreReadAloud();

private:
    // Opens the manual, runs the step while it is open and returns the window's result. Many steps
    // do not close the window themselves and leave that to RunModal.
    int OpenAnd(const std::function<void()>& inside)
    {
        return RunModal(manual_, inside);
    }
    // A failed comparison returns from this function only, so the caller goes on. Qt Test has
    // marked the test as failed by then.
    static void Compare(const PageState& actual, const PageState& expected);

    // The text of a page label as the window shows it.
    QString ShownText(int pageLabel);

    // The same dialog serves all test functions and rows. The tests count on it starting at page 1
    // each time, whatever page the one before left it on.
    CManualDlg manual_;
};

// Does not turn to the page first: the label holds its text while hidden, so it can be read with
// the version page on view.
QString ManualWindowTest::ShownText(int pageLabel)
{
    QString shown;
    OpenAnd([&] { shown = ItemText(manual_, pageLabel); });
    return shown;
}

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
        // The ids stand in the same order as the expected rectangles below.
        for (int id : {IDC_VERSION_PAGE, IDC_RULES_PAGE, IDC_INSTRUCTIONS_PAGE, IDC_VERSION_NAME,
                       IDC_COPYRIGHT, IDC_VERSION_ICON})
            places.append(manual_.ItemRect(id));
    });
    Compare(state, Expected(1));
    const QRect page(10, 20, 390, 250);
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
    // From here on some presses meet a greyed arrow, which Press turns into a direct command.
    QTest::newRow("back on the first page stays") << "<" << 1;
    QTest::newRow("forward on the last page stays") << ">>>>" << 3;
    QTest::newRow("back past the first page") << ">><<<<" << 1;
    // The pages are 2, 1, 1 and 2. If the extra step back were counted below the first page, the
    // last press would only lead to page 1 again.
    QTest::newRow("back past the first page, then forward") << "><<>" << 2;
}

void ManualWindowTest::arrowsPage()
{
    QFETCH(QString, presses);
    QFETCH(int, page);

    PageState state;
    OpenAnd([&] {
        // Between two presses the arrows may be greyed or enabled again, so Press looks at their
        // state anew each time.
        for (QChar arrow : presses)
            Press(manual_, arrow);
        state = Observe(manual_);
    });
    Compare(state, Expected(page));
}

void ManualWindowTest::reopensOnTheFirstPage_data()
{
    QTest::addColumn<Closing>("how");
    QTest::addColumn<int>("result");
    // Only the button gives IDOK. Escape and the close box both count as cancelling, and all three
    // must lead back to page 1.
    QTest::newRow("閉じる") << Closing::Button << IDOK;
    QTest::newRow("Escape") << Closing::Escape << IDCANCEL;
    QTest::newRow("close box") << Closing::CloseBox << IDCANCEL;
}

void ManualWindowTest::reopensOnTheFirstPage()
{
    QFETCH(Closing, how);
    QFETCH(int, result);

    int pageAtClose = 0;
    const int closed = OpenAnd([&] {
        // Two steps lead to the last page, as far from the first as possible, so a page kept from
        // the last opening cannot pass for a fresh start.
        Press(manual_, u'>');
        Press(manual_, u'>');
        // Read before the window closes, in case closing or reopening resets the page number.
        pageAtClose = manual_.page();
        CloseBy(manual_, how);
    });
    QCOMPARE(pageAtClose, 3);
    QCOMPARE(closed, result);

    PageState reopened;
    // The same object is opened again, not a new one, as only that can show a page left over.
    OpenAnd([&] { reopened = Observe(manual_); });
    Compare(reopened, Expected(1));
}

void ManualWindowTest::pageTextsAreLaidOutInLines_data()
{
    QTest::addColumn<int>("pageLabel");
    QTest::addColumn<QByteArray>("text");  // the text as the program holds it
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QList<int>>("emptyLines");  // counted from 1

    // The line count includes the title and the empty lines: of the 12 lines, numbers 2, 4 and 10
    // are empty.
    QTest::newRow("rules") << IDC_RULES_PAGE << QByteArray(kTextRules) << u"【数当てゲームルール説明】"_s << 12
                           << QList<int>{2, 4, 10};
    QTest::newRow("instructions") << IDC_INSTRUCTIONS_PAGE << QByteArray(kTextInstructions)
                                  << u"【数当てゲーム操作説明】"_s << 11 << QList<int>{2, 5, 10};
}

void ManualWindowTest::pageTextsAreLaidOutInLines()
{
    QFETCH(int, pageLabel);
    QFETCH(QByteArray, text);
    QFETCH(QString, title);
    QFETCH(int, lineCount);
    QFETCH(QList<int>, emptyLines);

    const QString shown = ShownText(pageLabel);
    // Compared as UTF-8 with the bytes of the constant, so a character lost or changed on the way
    // to the label shows.
    QCOMPARE(shown.toUtf8(), text);
    QVERIFY2(shown.endsWith(u'\n'), "the last line ends without a line feed");
    // A line ends with a line feed alone. A carriage return would stay at the end of each piece
    // that Lines cuts.
    QVERIFY(!shown.contains(u'\r'));
    const QStringList lines = Lines(shown);
    // This must come before the loop: a wrong count returns here, and the index below cannot run
    // past the list.
    QCOMPARE(lines.size(), lineCount);
    QCOMPARE(lines.front(), title);
    for (int number = 1; number <= lineCount; ++number) {
        const QString& line = lines[number - 1];
        // Works both ways: a listed line must be empty, and a line that is not listed must have
        // text.
        QVERIFY2(line.isEmpty() == emptyLines.contains(number), qPrintable(QString::number(number)));
        // No line is indented or padded. trimmed() also strips the ideographic space U+3000, so an
        // indent made of that would fail as well.
        QVERIFY2(line.trimmed() == line, qPrintable(QString::number(number)));
    }
}

void ManualWindowTest::pageLinesQuoteTheirCharacters_data()
{
    QTest::addColumn<int>("pageLabel");
    QTest::addColumn<int>("line");  // counted from 1
    QTest::addColumn<QString>("quoted");

    // The two helpers fix the page, so that each row gives only its name, the line and the words
    // to find there.
    const auto rules = [](const char* name, int line, const char16_t* quoted) {
        QTest::newRow(name) << IDC_RULES_PAGE << line << QString::fromUtf16(quoted);
    };
    const auto instructions = [](const char* name, int line, const char16_t* quoted) {
        QTest::newRow(name) << IDC_INSTRUCTIONS_PAGE << line << QString::fromUtf16(quoted);
    };
    rules("rules: four different digits", 5, u"４桁の数字は全て異なる数字で 同じ数字は２度");
    rules("rules: TRY in double brackets", 6, u"『ＴＲＹ！』すると緑色のボックス");
    // The digit widths matter too: here the bracketed 1 is half-width, while in the next row it is
    // full-width. The search compares characters exactly, so one does not stand for the other.
    rules("rules: one block, half-width brackets", 7, u"１Ｂというのは｢1ブロック｣のことで");
    rules("rules: one hit, half-width brackets", 8, u"１Ｈというのは｢１ヒット｣のことで");
    rules("rules: 0B4H, full-width brackets", 9, u"「０Ｂ４Ｈ」となると");
    rules("rules: jackpot, full-width brackets", 9, u"「大当たり」となり");
    // This line holds both kinds of bracket. The two rows above look for its full-width ones, this
    // one for its two half-width pairs.
    rules("rules: 4B, half-width brackets", 9, u"｢４Ｂ｣というのは｢大当たり｣のことです。");
    rules("rules: ten tries", 11, u"ＴＲＹできるのは１０回までで、１０回で大当たり出来なければ");
    rules("rules: last line", 12, u"無駄なＴＲＹ回数を増やさないように注意してください。");
    instructions("instructions: mouse, and keys too", 3, u"このゲームはマウスでもキーボードでも操作できます。");
    // The key list mixes full-width signs with half-width letters and digits, so it has to be
    // copied from the page and not retyped.
    instructions("instructions: the keys", 4, u"キー：0～9、＋ － 増減、矢印 選択、Shift+矢印 マーク、S 入れ替え、T ＴＲＹ！");
    instructions("instructions: TRY key", 6, u"決めたらＴＲＹ！キーを押します。");
    instructions("instructions: history, half-width brackets", 7, u"右側の｢はずれデータ｣欄に残されていくので 参考データ");
    instructions("instructions: swap key", 8, u"｢←→｣キーを押すと");
    instructions("instructions: step keys", 8, u"｢+1｣｢-1｣キーはそれぞれ黄色の数字を1プラス1マイナスします。");
    instructions("instructions: right click", 8, u"数次を右クリック");
    instructions("instructions: next game", 11, u"(1回以上ＴＲＹした状態)で｢次のゲーム｣をすると");
}

void ManualWindowTest::pageLinesQuoteTheirCharacters()
{
    QFETCH(int, pageLabel);
    QFETCH(int, line);
    QFETCH(QString, quoted);

    const QStringList lines = Lines(ShownText(pageLabel));
    // Guards the index in the next line: should the text be shorter than the row expects, the test
    // fails here and does not read past the list.
    QVERIFY(line <= lines.size());
    QVERIFY2(lines[line - 1].contains(quoted), qPrintable(lines[line - 1]));
}

// The half-width corner brackets ｢ ｣ and the full-width 「 」 『 』 look much
// alike: each page has exactly the ones it quotes.
void ManualWindowTest::cornerBracketsKeepTheirWidth_data()
{
    QTest::addColumn<int>("pageLabel");
    QTest::addColumn<QString>("bracket");
    QTest::addColumn<int>("count");

    // Each number counts pairs, so it serves both the opening and the closing bracket. One left
    // without its partner fails one of the two rows.
    const struct {
        const char* page;
        int label;
        int halfWidth, fullWidth, doubled;
    } pages[] = {{"rules", IDC_RULES_PAGE, 4, 2, 1}, {"instructions", IDC_INSTRUCTIONS_PAGE, 5, 0, 0}};
    for (const auto& page : pages) {
        // addRow builds the row name from a format, so the one table gives 12 rows with different
        // names.
        QTest::addRow("%s, half-width ｢", page.page) << page.label << u"｢"_s << page.halfWidth;
        QTest::addRow("%s, half-width ｣", page.page) << page.label << u"｣"_s << page.halfWidth;
        QTest::addRow("%s, full-width 「", page.page) << page.label << u"「"_s << page.fullWidth;
        QTest::addRow("%s, full-width 」", page.page) << page.label << u"」"_s << page.fullWidth;
        QTest::addRow("%s, full-width 『", page.page) << page.label << u"『"_s << page.doubled;
        QTest::addRow("%s, full-width 』", page.page) << page.label << u"』"_s << page.doubled;
    }
}

void ManualWindowTest::cornerBracketsKeepTheirWidth()
{
    QFETCH(int, pageLabel);
    QFETCH(QString, bracket);
    QFETCH(int, count);

    // The total over the whole page is compared, so a bracket too many is caught as well as one
    // too few or one of the wrong width.
    QCOMPARE(ShownText(pageLabel).count(bracket), count);
}

void ManualWindowTest::everyLineFitsInTheWindow_data()
{
    QTest::addColumn<QString>("presses");
    QTest::addColumn<int>("pageLabel");
    // Without any presses the manual stays on the page it opened with.
    QTest::newRow("version page") << "" << IDC_VERSION_PAGE;
    QTest::newRow("rules") << ">" << IDC_RULES_PAGE;
    QTest::newRow("instructions") << ">>" << IDC_INSTRUCTIONS_PAGE;
}

void ManualWindowTest::everyLineFitsInTheWindow()
{
    QFETCH(QString, presses);
    QFETCH(int, pageLabel);

    // A check that fails in here leaves the lambda only. The window is still open then, and
    // RunModal goes on from there.
    OpenAnd([&] {
        for (QChar arrow : presses)
            Press(manual_, arrow);
        // rect() starts at 0, 0 in the window's own coordinates, while geometry() is relative to
        // the label's parent. The two can be compared for labels placed directly in the window.
        const QRect client = manual_.window()->rect();
        const QList<const StaticLabel*> texts = VisibleTexts(manual_);
        // Makes sure that the wanted page is the one on view. Without it, an empty list of labels
        // would pass the loop unchecked.
        QVERIFY(texts.contains(manual_.GetDlgItem(pageLabel)));
        for (const StaticLabel* label : texts) {
            // Two separate rules: the label must lie inside the window, and its text must fit in
            // the label. Either one can hold while the other fails.
            QVERIFY2(client.contains(label->geometry()), qPrintable(label->text()));
            QVERIFY2(TextFitsLabel(*label), qPrintable(label->text()));
        }
        // The icon has no text and is not in the list, so it gets a check of its own. A hidden
        // widget keeps its geometry, so this can be asked on each page.
        QVERIFY(client.contains(manual_.GetDlgItem(IDC_VERSION_ICON)->geometry()));
    });
}

// F1 reaches the main window from the score window on top of it, and the
// manual opens over both, on its first page.
void ManualWindowTest::helpKeyInTheScoreWindowOpensTheManual()
{
    // The session brings its own score window and manual, which are not the manual_ of this test
    // class.
    Session session;
    CScoreDlg& score = session.score();
    CManualDlg& manual = session.manual();

    // All results start out as failures, so a window that never opened cannot pass the checks at
    // the end.
    bool scoreWasOpen = false;
    bool scoreUnderManual = false;
    QString topWindow;  // the caption of the window on top
    PageState manualState;
    session.Play([&] {
        // Each handler is set up before the action that opens its window, and lives until that
        // action is over: the outer one before the click on the score button, the inner one before
        // F1 is pressed.
        const NextWindow inScore(
            [&](QWidget&) {
                scoreWasOpen = score.IsOpen();
                const NextWindow inManual(
                    [&](QWidget& top) {
                        scoreUnderManual = score.IsOpen();
                        // The caption is noted even if some other window came up, so the failed
                        // comparison names it.
                        topWindow = top.windowTitle();
                        // The manual is read and closed only if it is the window that opened.
                        if (manual.IsOpen()) {
                            manualState = Observe(manual);
                            Click(manual, IDOK);
                        }
                    },
                    u"the manual"_s);
                QTest::keyClick(score.window()->focusWidget(), Qt::Key_F1);
            },
            u"the score window"_s);
        session.Click(IDC_SCORE);
    });

    QVERIFY(scoreWasOpen);
    QVERIFY(scoreUnderManual);
    QCOMPARE(topWindow, u"説明書"_s);
    Compare(manualState, Expected(1));
    // The manual that opened is the session's. The one belonging to this class has stayed closed.
    QVERIFY(!manual_.IsOpen());
}

// Tab moves to the arrows, Space and Enter press them; an arrow greyed
// under the focus leaves it to the window, where Enter closes.
void ManualWindowTest::keysPageTheManual()
{
    QList<int> pages;
    bool tabReachedForward = false;
    const int result = OpenAnd([&] {
        // The focus starts on the closing button, and the Tab steps below count from there.
        QCOMPARE(manual_.window()->focusWidget(), manual_.GetDlgItem(IDOK));
        PressKey(manual_, Qt::Key_Tab);
        // Back is greyed on page 1 and cannot take the focus, so a single Tab is enough. The
        // result is kept for later and does not end the sequence here.
        tabReachedForward = manual_.window()->focusWidget() == manual_.GetDlgItem(IDC_FORWARD);
        PressKey(manual_, Qt::Key_Space);
        pages << manual_.page();
        // Enter turns to page 3, where the forward arrow is greyed while it has the focus. The
        // focus has to be found again before the next step.
        PressKey(manual_, Qt::Key_Return);
        pages << manual_.page();
        PressKey(manual_, Qt::Key_Tab, Qt::ShiftModifier);
        // At most three steps, so a back arrow that cannot be reached ends in the failed check
        // below and not in an endless loop.
        for (int tab = 0; tab < 3 && manual_.window()->focusWidget() != manual_.GetDlgItem(IDC_BACK); ++tab)
            PressKey(manual_, Qt::Key_Tab);
        QCOMPARE(manual_.window()->focusWidget(), manual_.GetDlgItem(IDC_BACK));
        PressKey(manual_, Qt::Key_Space);
        pages << manual_.page();
        // This brings back page 1 and greys the back arrow under the focus. The next Enter
        // therefore has no arrow to press and closes the window with IDOK.
        PressKey(manual_, Qt::Key_Return);
        pages << manual_.page();
        PressKey(manual_, Qt::Key_Return);
    });
    QVERIFY(tabReachedForward);
    // Space and Enter take turns in both directions: 2 and 3 going forward, 2 and 1 coming back.
    QCOMPARE(pages, (QList<int>{2, 3, 2, 1}));
    QCOMPARE(result, IDOK);
    QVERIFY(!manual_.IsOpen());
}

// Each page's texts are read to assistive technology while it shows, and
// the hidden pages are not. Each text of the version page reads as the
// whole page.
void ManualWindowTest::pagesAreReadAloud()
{
    OpenAnd([&] {
        const QString versionPage = u"バージョン情報 数当てゲームVersion "_s + ChangelogVersion() + u" "_s + ItemText(manual_, IDC_COPYRIGHT);
        for (int page = 1; page <= 3; ++page) {
            // The icon is left out, as it has no text to read.
            for (int id : {IDC_VERSION_PAGE, IDC_VERSION_NAME, IDC_COPYRIGHT, IDC_RULES_PAGE,
                           IDC_INSTRUCTIONS_PAGE}) {
                QWidget* label = manual_.GetDlgItem(id);
                const bool shown = page == 1 ? kVersionPage.contains(id)
                                   : page == 2 ? id == IDC_RULES_PAGE
                                               : id == IDC_INSTRUCTIONS_PAGE;
                // Checked for each label on each page, so a label that stays readable after its
                // page was left is caught too.
                QCOMPARE(AccessiblyShown(label), shown);
                // The names of the version page's labels are compared on all three pages, as
                // hiding a label must not change its name.
                if (kVersionPage.contains(id))
                    QCOMPARE(AccessibleName(label), versionPage);
            }
            QVERIFY2(UnspeakableAccessibleTexts(manual_.window()).isEmpty(), qPrintable(UnspeakableAccessibleTexts(manual_.window()).join(u'|')));
            // On page 3 this press meets a greyed arrow and changes nothing, so the checks after
            // the loop run on the last page. The rules label is hidden by then, but its texts can
            // still be read.
            Press(manual_, u'>');
        }
        // The pages' headings read without their brackets.
        QVERIFY(ItemText(manual_, IDC_RULES_PAGE).contains(u"【数当てゲームルール説明】"_s));
        QVERIFY(AccessibleName(manual_.GetDlgItem(IDC_RULES_PAGE)).contains(u"数当てゲームルール説明"_s));
        QVERIFY(AccessibleName(manual_.GetDlgItem(IDC_INSTRUCTIONS_PAGE)).contains(u"数当てゲーム操作説明"_s));
    });
}

NUMAPP_TEST_MAIN(CWinApp, ManualWindowTest)
#include "manual_window_test.moc"
