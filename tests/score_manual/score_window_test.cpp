// The score window as the player sees it: the values it reads from the
// record, clearing them, and how it closes.
#include "resources/control_ids.h"
#include "tests/support/dialog_items.h"
#include "tests/support/modal_steps.h"
#include "tests/support/record_file.h"
#include "record/record_store.h"
#include "windows/score_dlg.h"
#include "tests/support/test_main.h"
#include "dialogs/win_app.h"
#include "tests/support/window_test.h"

#include <QDialog>
#include <QDir>
#include <QFile>

#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Four tests compare the first request's text with this whole string, so a change of wording in
// the window has to be made here too.
const QString kClearQuestion = u"本当に成績をクリアしていいですか？"_s;

// Holds the label texts as shown, not numbers, so a comparison also covers the units and the six
// decimals.
struct ShownValues {
    QString total, thisRun, average;
};

// Copies the texts at the moment of the call, so readings taken before and after a click can be
// compared.
ShownValues Read(const CDialog& window)
{
    return {ItemText(window, IDC_TOTAL), ItemText(window, IDC_THIS_RUN), ItemText(window, IDC_AVERAGE)};
}

// Plays a history into the record: "W4" a win in four tries, "L" a loss,
// "R" a new run of the program.
void Play(RecordStore& record, const QString& history)
{
    // An empty history yields no events, which is how the "fresh record" row plays nothing.
    for (const QString& event : history.split(u' ', Qt::SkipEmptyParts)) {
        // The digits after the W are the tries: "W4" ends in CountWin(4).
        if (event.startsWith(u'W'))
            record.CountWin(event.mid(1).toInt());
        else if (event == u"L")
            record.CountLoss();
        else if (event == u"R")
            record.BeginRun();
        else
            QFAIL(qPrintable("unknown event " + event));
    }
}
}  // namespace

// Lets ShownValues be a column type for addColumn and QFETCH. The macro has to stand at global
// scope, hence after the unnamed namespace, and ahead of the first use as a column.
Q_DECLARE_METATYPE(ShownValues)

class ScoreWindowTest : public WindowTest {
    Q_OBJECT

private slots:
    void showsTheRecord_data();
    void showsTheRecord();
    void clearAnsweredNoChangesNothing();
    void clearAnsweredYesShowsZerosAndStaysOpen();
    void clearOfALostFileIsReported();
    void openingAndClosingCountsNothing_data();
    void openingAndClosingCountsNothing();
    void valuesFitTheirLabels();
    void clearFromTheKeyboard();
    void textsAreReadAloud();

private:
    void initEach() override;
    void cleanupEach() override;
    ShownValues Open();
    // Opened as any window is, through the dialog base: the window has its
    // record from its construction, whatever opens it.
    int OpenAnd(const std::function<void()>& inside) { return RunModal(score_, inside); }
    void AnswerClearQuestion(int answer);

    RecordStore record_;  // reopened in each test's own directory
    // Built from record_, so it must stay declared after it: members are constructed in the order
    // of declaration. The same window object is opened again and again.
    CScoreDlg score_{record_};
    // Requests in the order they were raised; the size tells how many boxes the player saw.
    std::vector<MessageBoxRequest> asked_;
};

// The record and the window outlive a single test, so whatever the previous one left in the
// record, the list of requests or the message box handler is reset here.
void ScoreWindowTest::initEach()
{
    record_.OpenRecord();
    // clearOfALostFileIsReported leaves the record without its file; this confirms that reopening
    // has tied it to one again.
    QVERIFY(record_.persistent());
    record_.BeginRun();
    asked_.clear();
    AfxGetApp()->SetMessageBoxSeam({});
}

void ScoreWindowTest::cleanupEach()
{
    // The handler points at this test object and stays with the application until it is replaced,
    // so it is taken off here.
    AfxGetApp()->SetMessageBoxSeam({});
    record_.CloseRecord();
}

ShownValues ScoreWindowTest::Open()
{
    ShownValues shown;
    // The step leaves the window open and relies on RunModal to end it. OpenAnd returns only after
    // the step has run, so filling a local by reference is sound.
    OpenAnd([&] { shown = Read(score_); });
    return shown;
}

void ScoreWindowTest::AnswerClearQuestion(int answer)
{
    // The answer is captured by value because the handler outlives this call. Each box gets the
    // same answer, even one that offers only OK.
    AfxGetApp()->SetMessageBoxSeam([this, answer](const MessageBoxRequest& request) {
        asked_.push_back(request);
        return answer;
    });
}

void ScoreWindowTest::showsTheRecord_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<ShownValues>("expected");

    QTest::newRow("fresh record")
        << "" << ShownValues{"0勝 0敗", "0勝 0敗", "0.000000 回"};
    // The tries are averaged over the wins: (4 + 7) / 2 = 5.5, padded to six decimals.
    QTest::newRow("wins in 4 and 7 tries")
        << "W4 W7" << ShownValues{"2勝 0敗", "2勝 0敗", "5.500000 回"};
    // R separates the runs: three losses in total but one in this run. The average stays 3 / 1, as
    // it covers all runs and ignores losses.
    QTest::newRow("earlier run kept only in the total")
        << "W3 L L R L" << ShownValues{"1勝 3敗", "0勝 1敗", "3.000000 回"};
    // (1 + 2 + 2) / 3 = 1.6666..., so the last decimal must be rounded up, not cut.
    QTest::newRow("average rounded to six decimals")
        << "W1 W2 W2" << ShownValues{"3勝 0敗", "3勝 0敗", "1.666667 回"};
    // Without a win there is nothing to divide by, and the average has to read as zero.
    QTest::newRow("losses only")
        << "L L" << ShownValues{"0勝 2敗", "0勝 2敗", "0.000000 回"};
}

void ScoreWindowTest::showsTheRecord()
{
    QFETCH(QString, history);
    QFETCH(ShownValues, expected);
    Play(record_, history);

    const ShownValues shown = Open();
    QCOMPARE(shown.total, expected.total);
    QCOMPARE(shown.thisRun, expected.thisRun);
    QCOMPARE(shown.average, expected.average);
}

void ScoreWindowTest::clearAnsweredNoChangesNothing()
{
    // Gives 2 wins and 1 loss in total but 1 win and no loss in this run, so mixed-up labels would
    // show.
    Play(record_, "W4 L R W7");
    const RecordCounters before = CountersOf(record_);
    AnswerClearQuestion(IDNO);

    ShownValues shownBefore, shownAfter;
    bool stillOpen = false;
    // The step only collects values. A failing QCOMPARE returns from the function it stands in,
    // which here would be the lambda and not the test.
    OpenAnd([&] {
        shownBefore = Read(score_);
        Click(score_, IDC_CLEAR);
        shownAfter = Read(score_);
        stillOpen = score_.IsOpen();
    });

    // Checked before asked_[0] is touched, since an empty list has no first element.
    QCOMPARE(asked_.size(), std::size_t{1});
    QCOMPARE(asked_[0].text, kClearQuestion);
    QCOMPARE(asked_[0].icon, MessageIcon::Question);
    QCOMPARE(asked_[0].buttons, MessageButtons::YesNo);
    QCOMPARE(asked_[0].title, AfxGetApp()->Title());
    QVERIFY(stillOpen);
    QCOMPARE(CountersOf(record_), before);
    QCOMPARE(shownAfter.total, shownBefore.total);
    QCOMPARE(shownAfter.thisRun, shownBefore.thisRun);
    QCOMPARE(shownAfter.average, shownBefore.average);
    // A fixed text as well, because two equally wrong readings would pass the comparisons above.
    QCOMPARE(shownAfter.total, u"2勝 1敗"_s);
}

void ScoreWindowTest::clearAnsweredYesShowsZerosAndStaysOpen()
{
    Play(record_, "W4 L R W7 L");
    AnswerClearQuestion(IDYES);

    ShownValues afterClear;
    bool stillOpen = false;
    OpenAnd([&] {
        Click(score_, IDC_CLEAR);
        afterClear = Read(score_);
        stillOpen = score_.IsOpen();
    });

    QCOMPARE(asked_.size(), std::size_t{1});
    QCOMPARE(asked_[0].text, kClearQuestion);
    QVERIFY(stillOpen);
    QCOMPARE(afterClear.total, u"0勝 0敗"_s);
    QCOMPARE(afterClear.thisRun, u"0勝 0敗"_s);
    QCOMPARE(afterClear.average, u"0.000000 回"_s);
    QCOMPARE(CountersOf(record_), RecordCounters{});

    // A second opening shows that the zeros come from the record and not just from labels changed
    // by the click.
    const ShownValues reopened = Open();
    QCOMPARE(reopened.total, u"0勝 0敗"_s);
    QCOMPARE(reopened.average, u"0.000000 回"_s);

    // The next win alone makes the record.
    record_.CountWin(3);
    // 3 / 1 = 3.000000. Had the tries of the cleared wins survived, the average would be higher.
    const ShownValues afterWin = Open();
    QCOMPARE(afterWin.total, u"1勝 0敗"_s);
    QCOMPARE(afterWin.thisRun, u"1勝 0敗"_s);
    QCOMPARE(afterWin.average, u"3.000000 回"_s);
}

// The file was deleted behind the window: the clear goes into memory, the
// player is told, and the window shows the cleared record.
void ScoreWindowTest::clearOfALostFileIsReported()
{
    Play(record_, "W4 L");
    const QString path = QDir::current().absoluteFilePath(RecordStore::kFileName);
    AnswerClearQuestion(IDYES);

    ShownValues afterClear;
    OpenAnd([&] {
        // Removed only once the window is up, with the record already open. If the removal fails,
        // the step ends before the click and the count of requests below fails.
        QVERIFY(QFile::remove(RecordStore::kFileName));
        Click(score_, IDC_CLEAR);
        afterClear = Read(score_);
    });

    // The order matters: first the question, then the report that the write failed.
    QCOMPARE(asked_.size(), std::size_t{2});
    QCOMPARE(asked_[0].text, kClearQuestion);
    QCOMPARE(asked_[1].text, u"成績ファイル NumApp.dat に書き込めないため、この成績は保存されませんでした。\n"_s + path +
                                 u"：ファイルが削除されたか置き換えられました"_s);
    QCOMPARE(asked_[1].icon, MessageIcon::Exclamation);
    QCOMPARE(asked_[1].buttons, MessageButtons::Ok);
    QVERIFY(!record_.persistent());
    QCOMPARE(afterClear.total, u"0勝 0敗"_s);
    QCOMPARE(afterClear.average, u"0.000000 回"_s);
    // Clearing must not put a new file in place of the deleted one.
    QVERIFY(!QFile::exists(RecordStore::kFileName));
}

void ScoreWindowTest::openingAndClosingCountsNothing_data()
{
    QTest::addColumn<Closing>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << Closing::Button << IDOK;
    QTest::newRow("Enter") << Closing::Enter << IDOK;
    QTest::newRow("Escape") << Closing::Escape << IDCANCEL;
    QTest::newRow("close box") << Closing::CloseBox << IDCANCEL;
}

void ScoreWindowTest::openingAndClosingCountsNothing()
{
    QFETCH(Closing, how);
    QFETCH(int, result);
    Play(record_, "W5 L R W2");
    const RecordCounters before = CountersOf(record_);

    // Keys go to the control with the focus, which the window leaves on OK.
    auto close = [&] {
        // A failure here leaves the lambda before CloseBy, so the window stays open and closedBy
        // records false.
        QCOMPARE(score_.window()->focusWidget(), score_.GetDlgItem(IDOK));
        CloseBy(score_, how);
    };
    ShownValues first, second;
    bool closedBy[2] = {false, false};
    // Elements of a braced list are evaluated from left to right, so the first opening is over
    // before the second begins.
    const int results[2] = {
        OpenAnd([&] { first = Read(score_); close(); closedBy[0] = !score_.IsOpen(); }),
        OpenAnd([&] { second = Read(score_); close(); closedBy[1] = !score_.IsOpen(); }),
    };

    QVERIFY(closedBy[0]);
    QVERIFY(closedBy[1]);
    QCOMPARE(results[0], result);
    QCOMPARE(results[1], result);
    QCOMPARE(CountersOf(record_), before);
    QCOMPARE(first.total, u"2勝 1敗"_s);
    QCOMPARE(second.total, first.total);
    QCOMPARE(second.thisRun, first.thisRun);
    QCOMPARE(second.average, first.average);
}

void ScoreWindowTest::valuesFitTheirLabels()
{
    // Five-digit counts, and the longest average a real record can hold.
    record_.CloseRecord();
    // Written between closing and reopening, so that OpenRecord reads these figures. The average
    // becomes 999990 / 99999 = 10, one digit longer before the point than any average below ten.
    QVERIFY(WriteRecordFile({99999, 99999, 99999, 99999, 999990}));
    record_.OpenRecord();

    OpenAnd([&] {
        QCOMPARE(ItemText(score_, IDC_TOTAL), u"99999勝 99999敗"_s);
        QCOMPARE(ItemText(score_, IDC_AVERAGE), u"10.000000 回"_s);
        // The values and the captions beside them.
        const QList<const StaticLabel*> texts = VisibleTexts(score_);
        QCOMPARE(texts.size(), 6);
        const QRect client = score_.window()->rect();
        for (const StaticLabel* label : texts) {
            // geometry() is in the coordinates of the label's parent and rect() in the window's
            // own, so the check fits labels placed directly in the window.
            QVERIFY2(client.contains(label->geometry()), qPrintable(label->text()));
            QVERIFY2(TextFitsLabel(*label), qPrintable(label->text()));
        }
    });
}

// Tab reaches the clear button from OK, Space presses it, and the answer
// comes from the question box.
void ScoreWindowTest::clearFromTheKeyboard()
{
    Play(record_, "W4 L");
    AnswerClearQuestion(IDYES);

    bool tabReachedClear = false;
    ShownValues afterClear;
    OpenAnd([&] {
        PressKey(score_, Qt::Key_Tab);
        tabReachedClear = score_.window()->focusWidget() == score_.GetDlgItem(IDC_CLEAR);
        PressKey(score_, Qt::Key_Space);
        afterClear = Read(score_);
    });

    // Space goes to whatever has the focus, so this check comes first: it tells a wrong tab order
    // from a clear that failed.
    QVERIFY(tabReachedClear);
    QCOMPARE(asked_.size(), std::size_t{1});
    QCOMPARE(asked_[0].text, kClearQuestion);
    QCOMPARE(afterClear.total, u"0勝 0敗"_s);
    QCOMPARE(CountersOf(record_), RecordCounters{});
}

// The painted labels still read their texts to assistive technology, each
// value with its caption.
void ScoreWindowTest::textsAreReadAloud()
{
    Play(record_, "W4 L");
    QStringList read;
    QString description;
    OpenAnd([&] {
        // The list compared below is ordered: the three captions are expected before the three
        // values.
        for (const StaticLabel* label : VisibleTexts(score_)) {
            auto* widget = const_cast<StaticLabel*>(label);
            QVERIFY(AccessiblyShown(widget));
            read << AccessibleName(widget);
        }
        description = score_.window()->accessibleDescription();
    });
    // Each label reads what it shows, so a review of the screen reads each
    // caption and value once; the window's description, read as it opens,
    // gives each value with its caption.
    QCOMPARE(read, (QStringList{u"あなたのトータル成績"_s, u"あなたの今回の成績"_s,
                                u"大当たりまでの平均回数"_s, u"1勝 1敗"_s,
                                u"1勝 1敗"_s, u"4.000000 回"_s}));
    QCOMPARE(description.split(u'\n'), (QStringList{u"あなたのトータル成績 1勝 1敗"_s,
                                                   u"あなたの今回の成績 1勝 1敗"_s,
                                                   u"大当たりまでの平均回数 4.000000 回"_s}));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here, after the class.
NUMAPP_TEST_MAIN(CWinApp, ScoreWindowTest)
#include "score_window_test.moc"
