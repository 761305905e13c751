// The game window played as a player plays it: clicks on the keypad and TRY,
// presses on the digit boxes, answers to the message boxes, and the colours
// read back from the painted pixels.
#include "resources/control_ids.h"
#include "tests/support/dialog_items.h"
#include "tests/support/game_session.h"
#include "windows/game_dlg.h"
#include "windows/manual_dlg.h"
#include "tests/support/modal_steps.h"
#include "record/record_folder.h"
#include "tests/support/record_file.h"
#include "game/round.h"
#include "windows/score_dlg.h"
#include "windows/spoken_names.h"
#include "tests/support/test_main.h"
#include "resources/texts.h"
#include "dialogs/win_app.h"
#include "tests/support/window_test.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QWindow>
#include <QTest>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QColor kResultRed(255, 0, 0);
constexpr QColor kSelectionYellow(250, 200, 0);
constexpr QColor kMarkRed(250, 0, 200);
constexpr QColor kPlainBlue(0, 170, 250);
constexpr QColor kBlack(0, 0, 0);
constexpr QColor kWhite(255, 255, 255);
constexpr QColor kGreen(0, 255, 0);

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// A row of flags as four characters, "0100" for position 2.
QString FlagsText(const std::array<std::int32_t, 4>& flags)
{
    QString text;
    for (std::int32_t flag : flags)
        text += QString::number(flag);
    return text;
}

// How many pixels of an image are exactly this colour.
int PixelsOf(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb();
    return count;
}

// The colour most pixels of an image have: a box's background.
QColor CommonColour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixelColor(x, y).rgb()];
    QRgb common = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            common = it.key();
            most = it.value();
        }
    return QColor(common);
}


// Checks that a box shows its text in `text` on `background`, and none of the
// other text colours.
void VerifyColours(const QImage& box, QColor text, QColor background)
{
    QCOMPARE(CommonColour(box), background);
    QVERIFY2(PixelsOf(box, text) >= 10, "too few text pixels of the expected colour");
    for (QColor other : {kResultRed, kSelectionYellow, kMarkRed, kPlainBlue})
        if (other != text)
            QCOMPARE(PixelsOf(box, other), 0);
}

void VerifyDigitColours(Session& session, const std::array<QColor, 4>& texts, QColor background)
{
    for (int position = 1; position <= 4; ++position) {
        VerifyColours(session.Paint(DigitBoxId(position)), texts[position - 1], background);
        if (QTest::currentTestFailed()) {
            qWarning("digit box %d", position);
            return;
        }
    }
}

void VerifyPlainBoard(Session& session)
{
    VerifyDigitColours(session, {kPlainBlue, kPlainBlue, kPlainBlue, kPlainBlue}, kBlack);
}

void VerifyEndOfRoundBoard(Session& session)
{
    VerifyDigitColours(session, {kResultRed, kResultRed, kResultRed, kResultRed}, kWhite);
}

void VerifyQuestionAsked(const MessageBoxRequest& request)
{
    QCOMPARE(request.text, Utf8(kTextAbandonQuestion));
    QCOMPARE(request.icon, MessageIcon::Question);
    QCOMPARE(request.buttons, MessageButtons::YesNo);
}

QPushButton* ButtonTitled(QWidget* window, const QString& text)
{
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

}  // namespace

class GameWindowTest : public WindowTest {
    Q_OBJECT

private slots:
    void initialState();
    void keypad_data();
    void keypad();
    void selectAndMarkColours();
    void hitTestIncludesEdges_data();
    void hitTestIncludesEdges();
    void swapKeepsColoursInPlace();
    void rightPressOnButtonKeepsFlags_data();
    void rightPressOnButtonKeepsFlags();
    void pressOnGreyedTryReachesWindow_data();
    void pressOnGreyedTryReachesWindow();
    void wonRound();
    void lostRound();
    void duplicateBoard_data();
    void duplicateBoard();
    void nextGameDuringPlay_data();
    void nextGameDuringPlay();
    void nextGameAfterFinishedRound_data();
    void nextGameAfterFinishedRound();
    void leaving_data();
    void leaving();
    void recordNotSaved();
    void recordFolderCannotBeMade();
    void recordLockedByAnotherProgram_data();
    void recordLockedByAnotherProgram();
    void lockHeldWhileARoundEnds();
    void recordCutShortWhileOpen();
    void roundsAfterTheFileIsGivenUp_data();
    void roundsAfterTheFileIsGivenUp();
    void clearWhileRoundsWait();
    void roundShownBeforeItsFlush_data();
    void roundShownBeforeItsFlush();
    void startFlushesAfterTheFirstPaint_data();
    void startFlushesAfterTheFirstPaint();
    void windowMenuOpensVersionBox_data();
    void windowMenuOpensVersionBox();
    void scoreWindowShowsThisRecord();
    void helpKeyWhileManualOpen();
    void keysEditTheBoard_data();
    void keysEditTheBoard();
    void keysPaintLikePresses();
    void keysAfterTheRound_data();
    void keysAfterTheRound();
    void heldTryKeyTriesOnce();
    void tabWalksTemplateOrder_data();
    void tabWalksTemplateOrder();
    void keyPressesFocusedButton_data();
    void keyPressesFocusedButton();
    void roundPlayedWithKeysOnly_data();
    void roundPlayedWithKeysOnly();
    void returnAfterTheRoundStartsTheNext_data();
    void returnAfterTheRoundStartsTheNext();
    void digitBoxName_data();
    void digitBoxName();
    void accessibleBoard();
    void accessibleBoardAfterLoss();
    void accessibleControls();
    void toolTipsNameTheKeys_data();
    void toolTipsNameTheKeys();
};

void GameWindowTest::initialState()
{
    Session session;
    QVERIFY(WriteRecordFile({3, 2, 5, 4, 20}));
    const int result = session.Play([&] {
        QCOMPARE(session.window()->windowTitle(), Utf8("数あてゲーム"));
        QCOMPARE(session.Text(IDC_RESULT), Utf8("? ? ? ?"));
        VerifyColours(session.Paint(IDC_RESULT), kResultRed, kGreen);
        QCOMPARE(session.Board(), QStringLiteral("0000"));
        VerifyPlainBoard(session);
        QCOMPARE(session.window()->focusWidget(), session.game().GetDlgItem(IDOK));
        QVERIFY(session.Enabled(IDC_TRY));
        QVERIFY(session.History().isEmpty());
        // The run starts afresh once the window is up; the all-time counts stay.
        QTRY_COMPARE(ReadRecordFile(), (RecordCounters{0, 0, 5, 4, 20}));
        QCOMPARE(ReadFileBytes().size(), 20);
        session.Click(IDOK);
    });
    QCOMPARE(result, IDOK);
    QVERIFY(session.asked().empty());
}

void GameWindowTest::keypad_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("board");

    const char* labels[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    for (int digit = 0; digit <= 9; ++digit)
        QTest::addRow("%d", digit) << DigitKeyId(digit) << Utf8(labels[digit])
                                   << QStringLiteral("0%1").arg(digit) + QStringLiteral("00");
    QTest::newRow("plus one") << IDC_PLUS_ONE << Utf8("＋１") << QStringLiteral("0100");
    QTest::newRow("minus one wraps") << IDC_MINUS_ONE << Utf8("－１") << QStringLiteral("0900");
}

void GameWindowTest::keypad()
{
    QFETCH(int, key);
    QFETCH(QString, label);
    QFETCH(QString, board);

    Session session;
    session.Play([&] {
        auto* button = qobject_cast<QPushButton*>(session.game().GetDlgItem(key));
        QVERIFY(button);
        QCOMPARE(button->text(), label);
        session.SelectBox(2);
        session.Click(key);
        QCOMPARE(session.Board(), board);
    });
}

void GameWindowTest::selectAndMarkColours()
{
    Session session;
    session.Play([&] {
        session.SelectBox(2);
        VerifyDigitColours(session, {kPlainBlue, kSelectionYellow, kPlainBlue, kPlainBlue}, kBlack);
        session.SelectBox(3);
        VerifyDigitColours(session, {kPlainBlue, kPlainBlue, kSelectionYellow, kPlainBlue}, kBlack);
        session.MarkBox(1);
        VerifyDigitColours(session, {kMarkRed, kPlainBlue, kSelectionYellow, kPlainBlue}, kBlack);
        // A selected box that is also marked stays yellow; the mark moved.
        session.MarkBox(3);
        VerifyDigitColours(session, {kPlainBlue, kPlainBlue, kSelectionYellow, kPlainBlue}, kBlack);
        // The result box lets presses through: pressing it points at no digit.
        session.PressAt(session.CentreOf(IDC_RESULT), Qt::LeftButton);
        QCOMPARE(session.round().selected, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
        QCOMPARE(session.round().marked, (std::array<std::int32_t, 4>{0, 0, 1, 0}));
        VerifyDigitColours(session, {kPlainBlue, kPlainBlue, kMarkRed, kPlainBlue}, kBlack);
        session.PressAt(QPoint(2, 2), Qt::RightButton);
        VerifyPlainBoard(session);
    });
}

// Where along one side of a digit box a press lands.
enum class Along { Before, Start, Inside, FarEdge, PastFarEdge };

int Offset(Along along, int size)
{
    switch (along) {
    case Along::Before: return -1;
    case Along::Start: return 0;
    case Along::Inside: return size / 2;
    case Along::FarEdge: return size;  // one past the box's last pixel
    case Along::PastFarEdge: return size + 1;
    }
    return 0;
}

void GameWindowTest::hitTestIncludesEdges_data()
{
    QTest::addColumn<Along>("x");
    QTest::addColumn<Along>("y");
    QTest::addColumn<bool>("hit");

    QTest::newRow("top left corner") << Along::Start << Along::Start << true;
    QTest::newRow("right edge") << Along::FarEdge << Along::Inside << true;
    QTest::newRow("bottom edge") << Along::Inside << Along::FarEdge << true;
    QTest::newRow("bottom right corner") << Along::FarEdge << Along::FarEdge << true;
    QTest::newRow("left of the box") << Along::Before << Along::Inside << false;
    QTest::newRow("above the box") << Along::Inside << Along::Before << false;
    QTest::newRow("right of the edge") << Along::PastFarEdge << Along::Inside << false;
    QTest::newRow("below the edge") << Along::Inside << Along::PastFarEdge << false;
}

void GameWindowTest::hitTestIncludesEdges()
{
    QFETCH(Along, x);
    QFETCH(Along, y);
    QFETCH(bool, hit);

    Session session;
    session.Play([&] {
        const QRect box = session.game().ItemRect(DigitBoxId(2));
        session.PressAt(box.topLeft() + QPoint(Offset(x, box.width()), Offset(y, box.height())),
                        Qt::LeftButton);
        QCOMPARE(session.round().selected[1], hit ? 1 : 0);
    });
}

void GameWindowTest::swapKeepsColoursInPlace()
{
    Session session;
    session.Play([&] {
        session.EnterBoard("1234");
        session.SelectBox(1);
        session.MarkBox(3);
        session.Click(IDC_SWAP);
        QCOMPARE(session.Board(), QStringLiteral("3214"));
        VerifyDigitColours(session, {kSelectionYellow, kPlainBlue, kMarkRed, kPlainBlue}, kBlack);
    });
}

void GameWindowTest::rightPressOnButtonKeepsFlags_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("key 5") << DigitKeyId(5);
    QTest::newRow("swap") << IDC_SWAP;
    QTest::newRow("TRY") << IDC_TRY;
}

// A right press on a button belongs to the button: it is no press on the
// window's surface, so the mark (and the selection) stay where they were.
void GameWindowTest::rightPressOnButtonKeepsFlags()
{
    QFETCH(int, button);

    Session session;
    session.Play([&] {
        session.SelectBox(2);
        session.MarkBox(3);
        session.PressAt(session.CentreOf(button), Qt::RightButton);
        QCOMPARE(session.round().selected, (std::array<std::int32_t, 4>{0, 1, 0, 0}));
        QCOMPARE(session.round().marked, (std::array<std::int32_t, 4>{0, 0, 1, 0}));
        VerifyDigitColours(session, {kPlainBlue, kSelectionYellow, kMarkRed, kPlainBlue}, kBlack);
    });
}

void GameWindowTest::pressOnGreyedTryReachesWindow_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("throughWindowSystem");
    QTest::newRow("left") << int(Qt::LeftButton) << false;
    QTest::newRow("right") << int(Qt::RightButton) << false;
    QTest::newRow("left, through the window system") << int(Qt::LeftButton) << true;
    QTest::newRow("right, through the window system") << int(Qt::RightButton) << true;
}

// A greyed TRY is no control the pointer can use: a press on it is a press on
// the window, away from every digit box, so the left button clears the
// selection and the right one the mark.
void GameWindowTest::pressOnGreyedTryReachesWindow()
{
    QFETCH(int, button);
    QFETCH(bool, throughWindowSystem);
    const bool left = button == Qt::LeftButton;

    Session session;
    session.Play([&] {
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QVERIFY(!session.Enabled(IDC_TRY));
        session.SelectBox(2);
        session.MarkBox(3);
        const QPoint onTry = session.CentreOf(IDC_TRY);
        if (throughWindowSystem)
            QTest::mouseClick(session.window()->windowHandle(), Qt::MouseButton(button), {}, onTry);
        else
            session.PressAt(onTry, Qt::MouseButton(button));
        using Flags = std::array<std::int32_t, 4>;
        const Flags selected = left ? Flags{} : Flags{0, 1, 0, 0};
        const Flags marked = left ? Flags{0, 0, 1, 0} : Flags{};
        QCOMPARE(session.round().selected, selected);
        QCOMPARE(session.round().marked, marked);
        QCOMPARE(ReadRecordFile(), (RecordCounters{1, 0, 1, 0, 1}));
    });
    QVERIFY(session.asked().empty());
}

void GameWindowTest::wonRound()
{
    Session session;
    session.Play([&] {
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), QStringLiteral("0B 0H"));
        QCOMPARE(session.History(), QStringList{Utf8("【1】5678   0B 0H")});
        QCOMPARE(ReadRecordFile(), RecordCounters{});

        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        VerifyColours(session.Paint(IDC_RESULT), kResultRed, kGreen);
        QCOMPARE(session.History().size(), 1);
        QVERIFY(!session.Enabled(IDC_TRY));
        // The focus leaves the greyed button for 次のゲーム, not for a line
        // of the history.
        QCOMPARE(session.window()->focusWidget(), session.game().GetDlgItem(IDC_NEXT_GAME));
        VerifyEndOfRoundBoard(session);
        QCOMPARE(ReadRecordFile(), (RecordCounters{1, 0, 1, 0, 2}));

        // The greyed button takes no click, so nothing more is counted.
        session.Click(IDC_TRY);
        QCOMPARE(ReadRecordFile(), (RecordCounters{1, 0, 1, 0, 2}));
        session.Click(IDOK);
    });
    QVERIFY(session.asked().empty());
    QCOMPARE(ReadRecordFile(), (RecordCounters{1, 0, 1, 0, 2}));
}

void GameWindowTest::lostRound()
{
    Session session;
    session.Play([&] {
        session.EnterBoard("5678");
        QStringList expected;
        for (int tryNumber = 1; tryNumber <= 9; ++tryNumber) {
            session.Click(IDC_TRY);
            expected << Utf8("【%1】5678   0B 0H").arg(tryNumber);
        }
        QCOMPARE(session.History(), expected);
        QCOMPARE(ReadRecordFile(), RecordCounters{});

        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("ブー！"));
        QCOMPARE(session.History(), expected);
        QCOMPARE(session.Board(), QStringLiteral("1234"));
        VerifyEndOfRoundBoard(session);
        QVERIFY(!session.Enabled(IDC_TRY));
        QCOMPARE(ReadRecordFile(), (RecordCounters{0, 1, 0, 1, 0}));

        // The keypad still works: with nothing selected a key puts the
        // player's own digits back, still in the end-of-round colours.
        session.Key(9);
        QCOMPARE(session.Board(), QStringLiteral("5678"));
        VerifyEndOfRoundBoard(session);
    });
    QVERIFY(session.asked().empty());
}

void GameWindowTest::duplicateBoard_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("warning");

    QTest::newRow("untouched board") << QString() << Utf8("1桁目と2桁目が同じ数字です。");
    QTest::newRow("2 and 4") << QStringLiteral("1232") << Utf8("2桁目と4桁目が同じ数字です。");
}

void GameWindowTest::duplicateBoard()
{
    QFETCH(QString, board);
    QFETCH(QString, warning);

    Session session;
    session.Play([&] {
        if (!board.isEmpty())
            session.EnterBoard(board.toLatin1().constData());
        session.SelectBox(3);
        session.Click(IDC_TRY);

        QCOMPARE(session.asked().size(), std::size_t{1});
        const MessageBoxRequest& request = session.asked().front();
        QCOMPARE(request.text, warning);
        QCOMPARE(request.icon, MessageIcon::Exclamation);
        QCOMPARE(request.buttons, MessageButtons::Ok);
        QCOMPARE(request.title, AfxGetApp()->Title());
        QVERIFY(!request.title.isEmpty());

        QCOMPARE(session.Text(IDC_RESULT), Utf8("? ? ? ?"));
        QVERIFY(session.History().isEmpty());
        QVERIFY(session.Enabled(IDC_TRY));
        VerifyDigitColours(session, {kPlainBlue, kPlainBlue, kSelectionYellow, kPlainBlue}, kBlack);
        QCOMPARE(ReadRecordFile(), RecordCounters{});

        // Nothing was counted, so the round is still fresh: next game asks
        // nothing.
        session.Click(IDC_NEXT_GAME);
        QCOMPARE(session.asked().size(), std::size_t{1});
        QCOMPARE(ReadRecordFile(), RecordCounters{});
    });
}

void GameWindowTest::nextGameDuringPlay_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No keeps the round") << IDNO;
    QTest::newRow("Yes counts a loss") << IDYES;
}

void GameWindowTest::nextGameDuringPlay()
{
    QFETCH(int, answer);

    Session session;
    session.Play([&] {
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        session.Click(IDC_TRY);
        session.AnswerNext(answer);
        session.Click(IDC_NEXT_GAME);

        QCOMPARE(session.asked().size(), std::size_t{1});
        VerifyQuestionAsked(session.asked().front());
        if (answer == IDNO) {
            QCOMPARE(session.Text(IDC_RESULT), QStringLiteral("0B 0H"));
            QCOMPARE(session.History().size(), 2);
            QCOMPARE(session.Board(), QStringLiteral("5678"));
            QCOMPARE(ReadRecordFile(), RecordCounters{});
            return;
        }
        QCOMPARE(ReadRecordFile(), (RecordCounters{0, 1, 0, 1, 0}));
        QCOMPARE(session.Text(IDC_RESULT), Utf8("? ? ? ?"));
        QVERIFY(session.History().isEmpty());
        QCOMPARE(session.Board(), QStringLiteral("0000"));
        VerifyPlainBoard(session);
        // A new secret was dealt: the second one, 5678, wins at once.
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        QCOMPARE(ReadRecordFile(), (RecordCounters{1, 1, 1, 1, 1}));
    });
}

void GameWindowTest::nextGameAfterFinishedRound_data()
{
    QTest::addColumn<int>("tries");
    QTest::addColumn<QString>("board");
    QTest::addColumn<RecordCounters>("counted");

    QTest::newRow("after a win") << 1 << QStringLiteral("1234") << RecordCounters{1, 0, 1, 0, 1};
    QTest::newRow("after a loss") << 10 << QStringLiteral("9876") << RecordCounters{0, 1, 0, 1, 0};
}

void GameWindowTest::nextGameAfterFinishedRound()
{
    QFETCH(int, tries);
    QFETCH(QString, board);
    QFETCH(RecordCounters, counted);

    Session session;
    session.Play([&] {
        session.EnterBoard(board.toLatin1().constData());
        for (int i = 0; i < tries; ++i)
            session.Click(IDC_TRY);
        QVERIFY(!session.Enabled(IDC_TRY));

        session.Click(IDC_NEXT_GAME);
        QVERIFY(session.asked().empty());
        QCOMPARE(ReadRecordFile(), counted);
        QVERIFY(session.Enabled(IDC_TRY));
        QCOMPARE(session.Text(IDC_RESULT), Utf8("? ? ? ?"));
        QCOMPARE(session.Board(), QStringLiteral("0000"));
        QVERIFY(session.History().isEmpty());
        VerifyPlainBoard(session);
    });
}

void GameWindowTest::leaving_data()
{
    QTest::addColumn<Closing>("way");
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("answer");  // 0: no question expected
    QTest::addColumn<int>("ended");   // 0: the window stays open
    QTest::addColumn<int>("losses");

    const struct {
        const char* name;
        Closing way;
        int ended;
    } ways[] = {{"exit", Closing::Button, IDOK},
                {"close box", Closing::CloseBox, IDCANCEL},
                {"escape", Closing::Escape, IDCANCEL}};
    for (const auto& w : ways) {
        QTest::addRow("%s, fresh round", w.name) << w.way << 0 << 0 << w.ended << 0;
        QTest::addRow("%s, in play, No", w.name) << w.way << 1 << IDNO << 0 << 0;
        QTest::addRow("%s, in play, Yes", w.name) << w.way << 1 << IDYES << w.ended << 1;
    }
}

void GameWindowTest::leaving()
{
    QFETCH(Closing, way);
    QFETCH(int, tries);
    QFETCH(int, answer);
    QFETCH(int, ended);
    QFETCH(int, losses);

    Session session;
    bool openAfterwards = false;
    const int result = session.Play([&] {
        session.EnterBoard("5678");
        for (int i = 0; i < tries; ++i)
            session.Click(IDC_TRY);
        if (answer)
            session.AnswerNext(answer);
        CloseBy(session.game(), way);
        openAfterwards = session.game().IsOpen() && session.window()->isVisible();
    });

    QCOMPARE(session.asked().size(), std::size_t{answer ? 1u : 0u});
    if (answer)
        VerifyQuestionAsked(session.asked().front());
    QCOMPARE(openAfterwards, ended == 0);
    if (ended)
        QCOMPARE(result, ended);
    QCOMPARE(ReadRecordFile(), (RecordCounters{0, losses, 0, losses, 0}));
}

void GameWindowTest::recordNotSaved()
{
    Session session;
    QVERIFY(QDir().mkdir(QStringLiteral("NumApp.dat")));
    session.Play([&] {
        // The warning comes once the window is up, from its own loop.
        QTRY_COMPARE(session.asked().size(), std::size_t{1});
        QVERIFY(!session.record().persistent());
        const MessageBoxRequest& request = session.asked().front();
        QVERIFY(session.askedOverWindow().front());
        QCOMPARE(request.title, AfxGetApp()->Title());
        // The fixed first line, then where the file is and what is wrong.
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("NumApp.dat"));
        QCOMPARE(request.text, Utf8(kTextRecordNotSaved) + u'\n' + path + Utf8("：ディレクトリです"));
        QCOMPARE(request.icon, MessageIcon::Exclamation);
        QCOMPARE(request.buttons, MessageButtons::Ok);
        // The game goes on with the record in memory.
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        QCOMPARE(session.asked().size(), std::size_t{1});
    });
    QVERIFY(QFileInfo(QStringLiteral("NumApp.dat")).isDir());
}

// The launcher names a record folder that cannot be made (a file is in its
// way): the window still comes up, says which folder and why, and the game
// plays on in memory without making NumApp.dat where it was started.
void GameWindowTest::recordFolderCannotBeMade()
{
    QFile plain(QStringLiteral("data"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("data/numapp"));
    Session session;
    QVERIFY(!UseRecordFolder(QFile::encodeName(folder).toStdString(), session.record()));
    session.Play([&] {
        QTRY_COMPARE(session.asked().size(), std::size_t{1});
        QVERIFY(session.askedOverWindow().front());
        QCOMPARE(session.asked().front().text, Utf8(kTextRecordNotSaved) + u'\n' + folder
                                                   + Utf8("/NumApp.dat：ファイルの場所が見つかりません"));
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        QCOMPARE(session.record().Read().totalWins, 1);
    });
    QCOMPARE(session.asked().size(), std::size_t{1});
    QVERIFY(!QFileInfo::exists(QStringLiteral("NumApp.dat")));
}

// Another program's lock on NumApp.dat's 20 bytes, held while this lives
// or until Release().
class HeldLock {
public:
    explicit HeldLock(short type) : fd_(::open("NumApp.dat", (type == F_RDLCK ? O_RDONLY : O_RDWR) | O_CLOEXEC))
    {
        struct flock region {};
        region.l_type = type;
        region.l_whence = SEEK_SET;
        region.l_len = kRecordSize;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &region) == 0;
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return held_; }
    void Release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

private:
    int fd_;
    bool held_ = false;
};

void GameWindowTest::recordLockedByAnotherProgram_data()
{
    QTest::addColumn<Closing>("way");
    QTest::newRow("exit") << Closing::Button;
    QTest::newRow("close box") << Closing::CloseBox;
    QTest::newRow("escape") << Closing::Escape;
}

// Another program keeps a read lock on NumApp.dat for the whole game. The
// game comes up and plays as ever; the first round that cannot be saved
// says it will be once the file is free, and the game's end, whichever
// way it comes, names the rounds that never were, the abandoned one
// included, in one box.
void GameWindowTest::recordLockedByAnotherProgram()
{
    QFETCH(Closing, way);
    QVERIFY(WriteRecordFile({0, 0, 2, 1, 7}));
    const HeldLock reader(F_RDLCK);
    QVERIFY(reader.held());

    Session session;
    session.Play([&] {
        QVERIFY(session.record().persistent());
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        QCOMPARE(session.asked().size(), std::size_t{1});
        QCOMPARE(session.record().Read().totalWins, 3);
        // The next round, 5678, is in play after one miss when the game ends.
        session.Click(IDC_NEXT_GAME);
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), QStringLiteral("0B 0H"));
        session.AnswerNext(IDYES);
        CloseBy(session.game(), way);
    });
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("NumApp.dat"));
    const QString reason = u'\n' + path + Utf8("：ファイルがほかのプログラムに使われています");
    QCOMPARE(session.asked().size(), std::size_t{3});
    QCOMPARE(session.asked()[0].text, Utf8(kTextCountWaiting) + reason);
    QVERIFY(session.askedOverWindow()[0]);
    VerifyQuestionAsked(session.asked()[1]);
    const MessageBoxRequest& end = session.asked()[2];
    QCOMPARE(end.text, Utf8("成績ファイル NumApp.dat が使えないため、2ゲーム分の成績を保存できませんでした。") + reason);
    QCOMPARE(end.icon, MessageIcon::Exclamation);
    QVERIFY(session.askedOverWindow()[2]);
    QCOMPARE(ReadRecordFile(), (RecordCounters{0, 0, 2, 1, 7}));
}

// The lock is held while a round ends and let go before the next: the
// first round waits, told once, and goes into the file with the second,
// so after Exit the file holds both.
void GameWindowTest::lockHeldWhileARoundEnds()
{
    QVERIFY(WriteRecordFile({1, 1, 2, 1, 7}));
    Session session;
    session.Play([&] {
        QTRY_COMPARE(ReadRecordFile(), (RecordCounters{0, 0, 2, 1, 7}));
        HeldLock writer(F_WRLCK);
        QVERIFY(writer.held());
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        QCOMPARE(ReadRecordFile(), (RecordCounters{0, 0, 2, 1, 7}));
        writer.Release();

        session.Click(IDC_NEXT_GAME);
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        session.Click(IDOK);
    });
    QCOMPARE(session.asked().size(), std::size_t{1});
    QCOMPARE(session.asked().front().text.section(u'\n', 0, 0), Utf8(kTextCountWaiting));
    QCOMPARE(ReadRecordFile(), (RecordCounters{2, 0, 4, 1, 9}));
}

// Another program cuts NumApp.dat to nothing while the game runs. The next
// win cannot reach the file: the game stays up, says so once, and keeps
// the run's counts in memory, where the score window still finds them.
void GameWindowTest::recordCutShortWhileOpen()
{
    Session session;
    QString path;
    QStringList shown;
    session.Play([&] {
        QVERIFY(session.record().persistent());
        path = QDir::current().absoluteFilePath(QStringLiteral("NumApp.dat"));
        QTRY_COMPARE(ReadFileBytes().size(), kRecordSize);
        QCOMPARE(::truncate("NumApp.dat", 0), 0);
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        {
            const NextWindow inScore(
                [&](QWidget& box) {
                    for (QLabel* label : box.findChildren<QLabel*>())
                        if (label->text().contains(Utf8("勝")) || label->text().endsWith(Utf8(" 回")))
                            shown << label->text();
                    QTest::mouseClick(ButtonTitled(&box, QStringLiteral("OK")), Qt::LeftButton);
                },
                QStringLiteral("the score window"));
            session.Click(IDC_SCORE);
        }
        QVERIFY(session.game().IsOpen());
        // The next round's win goes into memory without a second warning.
        session.Click(IDC_NEXT_GAME);
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        QCOMPARE(session.record().Read().totalWins, 2);
    });

    QCOMPARE(session.asked().size(), std::size_t{1});
    const MessageBoxRequest& request = session.asked().front();
    QCOMPARE(request.text, Utf8("成績ファイル NumApp.dat に書き込めないため、この成績は保存されませんでした。\n") + path +
                               Utf8("：ファイルがほかのプログラムに切り詰められました"));
    QCOMPARE(request.icon, MessageIcon::Exclamation);
    QCOMPARE(request.buttons, MessageButtons::Ok);
    QCOMPARE(request.title, AfxGetApp()->Title());
    QVERIFY(session.askedOverWindow().front());
    QCOMPARE(shown, QStringList({Utf8("1勝 0敗"), Utf8("1勝 0敗"), Utf8("1.000000 回")}));
    QCOMPARE(ReadFileBytes(), QByteArray());
}

void GameWindowTest::roundsAfterTheFileIsGivenUp_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("replaced") << "replace";
    QTest::newRow("deleted") << "delete";
}

// NumApp.dat is replaced or deleted mid-game, and three more rounds are
// played. The round that finds it gone says so; the game's end names all
// four rounds as not saved, because the file was given up.
void GameWindowTest::roundsAfterTheFileIsGivenUp()
{
    QFETCH(QString, damage);
    Session session;
    session.Play([&] {
        QTRY_COMPARE(ReadFileBytes().size(), kRecordSize);
        if (damage == "replace") {
            QVERIFY(WriteFileBytes(EncodeRecord({7, 7, 7, 7, 7}), "new.dat"));
            QCOMPARE(::rename("new.dat", "NumApp.dat"), 0);
        } else {
            QCOMPARE(::unlink("NumApp.dat"), 0);
        }
        for (const char* secret : {"1234", "5678", "1234", "5678"}) {
            if (!session.Enabled(IDC_TRY))
                session.Click(IDC_NEXT_GAME);
            session.EnterBoard(secret);
            session.Click(IDC_TRY);
            QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
        }
        QCOMPARE(session.asked().size(), std::size_t{1});
        session.Click(IDOK);
    });
    const QString reason = u'\n' + QDir::current().absoluteFilePath(QStringLiteral("NumApp.dat"))
                           + Utf8("：ファイルが削除されたか置き換えられました");
    QCOMPARE(session.asked().size(), std::size_t{2});
    QCOMPARE(session.asked()[0].text, Utf8(kTextCountNotSaved) + reason);
    QCOMPARE(session.asked()[1].text,
             Utf8("成績ファイル NumApp.dat が使えなくなったため、4ゲーム分の成績は保存されませんでした。") + reason);
    QVERIFY(session.askedOverWindow()[1]);
}

// Rounds wait behind another program's lock when the player clears the
// score: they are cleared with it, so the game's end names the clear alone.
void GameWindowTest::clearWhileRoundsWait()
{
    QVERIFY(WriteRecordFile({0, 0, 2, 1, 7}));
    Session session;
    session.Play([&] {
        QTRY_COMPARE(ReadRecordFile(), (RecordCounters{0, 0, 2, 1, 7}));
        const HeldLock writer(F_WRLCK);
        QVERIFY(writer.held());
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.asked().size(), std::size_t{1});
        {
            session.AnswerNext(IDYES);
            const NextWindow inScore(
                [&](QWidget& box) {
                    QTest::mouseClick(ButtonTitled(&box, Utf8("成績をクリア")), Qt::LeftButton);
                    QTest::mouseClick(ButtonTitled(&box, QStringLiteral("OK")), Qt::LeftButton);
                },
                QStringLiteral("the score window"));
            session.Click(IDC_SCORE);
        }
        session.Click(IDOK);
    });
    const QString reason = u'\n' + QDir::current().absoluteFilePath(QStringLiteral("NumApp.dat"))
                           + Utf8("：ファイルがほかのプログラムに使われています");
    QCOMPARE(session.asked().size(), std::size_t{3});
    QCOMPARE(session.asked()[0].text, Utf8(kTextCountWaiting) + reason);
    QCOMPARE(session.asked()[1].text, Utf8(kTextClearQuestion));
    QCOMPARE(session.asked()[2].text, Utf8(kTextClearNotSaved) + reason);
    QCOMPARE(ReadRecordFile(), (RecordCounters{0, 0, 2, 1, 7}));
}

// What happens around a slow disk's flushes, in the order it happens: the
// window's paints, each flush of NumApp.dat or of its folder, and the keys
// the window handles, each with what the screen and the file show then.
class DiskEvents : public QObject {
public:
    explicit DiskEvents(Session& session) : session_(session)
    {
        current_ = this;
        qApp->installEventFilter(this);
    }
    ~DiskEvents() override
    {
        qApp->removeEventFilter(this);
        current_ = nullptr;
    }

    // The calls the store writes through; the flushes are noted here.
    static RecordWriteCalls Disk() { return {.fdatasync = FileFlush, .fsync = FolderFlush}; }

    const QStringList& events() const { return events_; }
    int flushes() const { return static_cast<int>(events_.filter(QStringLiteral("flush")).size()); }
    // Run inside the next flush of the file, once.
    void DuringNextFlush(std::function<void()> step) { duringFlush_ = std::move(step); }

    // What the screen shows of control `id` now: the window's pixels there
    // as the platform holds them.
    QImage Screen(int id) const
    {
        const QRect where = session_.game().ItemRect(id);
        return QGuiApplication::primaryScreen()
            ->grabWindow(session_.window()->winId(), where.x(), where.y(), where.width(), where.height())
            .toImage();
    }
    // The result box and the board, as the screen shows them now.
    QList<QImage> RoundOnScreen() const
    {
        return {Screen(IDC_RESULT), Screen(DigitBoxId(1)), Screen(DigitBoxId(4))};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QDialog* window = session_.window();
        if (window && watched == window && event->type() == QEvent::Paint)
            events_ << QStringLiteral("paint");
        if (window && event->type() == QEvent::KeyPress && watched == window->focusWidget())
            events_ << QStringLiteral("key, file ") + QString::fromLatin1(ReadFileBytes().toHex());
        return false;
    }

private:
    static int FileFlush(int fd)
    {
        current_->Note(QStringLiteral("flush"));
        if (auto step = std::exchange(current_->duringFlush_, nullptr))
            step();
        return ::fdatasync(fd);
    }
    static int FolderFlush(int fd)
    {
        current_->Note(QStringLiteral("folder flush"));
        return ::fsync(fd);
    }
    void Note(const QString& what)
    {
        QDialog* window = session_.window();
        const bool exposed = window && window->windowHandle() && window->windowHandle()->isExposed();
        events_ << what + (exposed ? QStringLiteral(", window exposed") : QStringLiteral(", window not exposed"));
    }

    static inline DiskEvents* current_ = nullptr;
    Session& session_;
    QStringList events_;
    std::function<void()> duringFlush_;
};

void GameWindowTest::roundShownBeforeItsFlush_data()
{
    QTest::addColumn<QString>("round");
    QTest::addColumn<RecordCounters>("counted");
    QTest::newRow("won") << "won" << RecordCounters{1, 0, 1, 0, 1};
    QTest::newRow("lost") << "lost" << RecordCounters{0, 1, 0, 1, 0};
    QTest::newRow("given up for the next") << "given up" << RecordCounters{0, 1, 0, 1, 0};
}

// A round's end is on the screen, result and board, before its count is
// flushed, so a slow disk never holds up what the player sees; and the
// count is in the file before the next key is handled, so no quick key,
// Exit or other copy can miss it. One thread does all, so the order of
// events says it, however long the flush takes.
void GameWindowTest::roundShownBeforeItsFlush()
{
    QFETCH(QString, round);
    QFETCH(RecordCounters, counted);
    QVERIFY(WriteRecordFile({}));
    Session session(DiskEvents::Disk());
    DiskEvents disk(session);
    QList<QImage> before, atFlush, after;
    session.Play([&] {
        QTRY_VERIFY(disk.events().contains(QStringLiteral("paint")));
        session.EnterBoard(round == "won" ? "1234" : "5678");
        for (int i = 0; i < (round == "lost" ? 9 : round == "given up" ? 1 : 0); ++i)
            session.Click(IDC_TRY);
        QCoreApplication::processEvents();  // the board's paints
        before = disk.RoundOnScreen();
        const int flushesBefore = disk.flushes();
        disk.DuringNextFlush([&] {
            atFlush = disk.RoundOnScreen();
            // A key the window has no use for, pressed while the disk works.
            QCoreApplication::postEvent(session.window()->focusWidget(),
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier));
        });
        if (round == "given up") {
            session.AnswerNext(IDYES);
            session.Click(IDC_NEXT_GAME);
        } else {
            session.Click(IDC_TRY);
        }
        QCOMPARE(disk.flushes(), flushesBefore + 1);
        QCOMPARE(ReadRecordFile(), counted);
        QTRY_VERIFY(!disk.events().filter(QStringLiteral("key")).isEmpty());
        after = disk.RoundOnScreen();
    });
    QVERIFY(after != before);
    QVERIFY2(atFlush == after, "the flush came before the round's end was on the screen");
    QCOMPARE(disk.events().filter(QStringLiteral("key")),
             QStringList{QStringLiteral("key, file ") + QString::fromLatin1(EncodeRecord(counted).toHex())});
}

void GameWindowTest::startFlushesAfterTheFirstPaint_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<RecordCounters>("before");
    QTest::addColumn<QStringList>("flushes");
    QTest::newRow("new NumApp.dat") << false << RecordCounters{}
                                    << QStringList{"flush, window exposed", "folder flush, window exposed"};
    QTest::newRow("run counted before") << true << RecordCounters{2, 1, 5, 4, 20}
                                        << QStringList{"flush, window exposed"};
    // Nothing to clear, so nothing to write.
    QTest::newRow("run at zero") << true << RecordCounters{0, 0, 5, 4, 20} << QStringList{};
}

// The window maps and paints without waiting for the disk: whatever the
// start writes and flushes comes after the first paint, and nothing at all
// when the file needs no change.
void GameWindowTest::startFlushesAfterTheFirstPaint()
{
    QFETCH(bool, existing);
    QFETCH(RecordCounters, before);
    QFETCH(QStringList, flushes);
    if (existing)
        QVERIFY(WriteRecordFile(before));
    Session session(DiskEvents::Disk());
    DiskEvents disk(session);
    session.Play([&] {
        QTRY_VERIFY(disk.events().contains(QStringLiteral("paint")));
        // Written by the window itself, not by the close.
        QTRY_COMPARE(ReadFileBytes(), EncodeRecord({0, 0, before.totalWins, before.totalLosses, before.winTrySum}));
        session.Click(IDOK);
    });
    QStringList seen = disk.events();
    const qsizetype firstPaint = seen.indexOf(QStringLiteral("paint"));
    for (qsizetype i = 0; i < firstPaint; ++i)
        QVERIFY2(!seen[i].contains(QStringLiteral("flush")), qPrintable(seen.join(u"; ")));
    seen.removeAll(QStringLiteral("paint"));
    QCOMPARE(seen, flushes);
}

void GameWindowTest::windowMenuOpensVersionBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("onFocusedButton");  // else the window itself has the focus

    QTest::newRow("alt+space") << int(Qt::Key_Space) << int(Qt::AltModifier) << false;
    QTest::newRow("alt+space on exit") << int(Qt::Key_Space) << int(Qt::AltModifier) << true;
    QTest::newRow("shift+f10 on exit") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
    QTest::newRow("menu key on exit") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
}

void GameWindowTest::windowMenuOpensVersionBox()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, onFocusedButton);

    Session session;
    const QString aboutItem = Utf8("ﾊﾞｰｼﾞｮﾝ情報(数当てゲーム) (&A)...");
    const QString aboutCaption = Utf8("ﾊﾞｰｼﾞｮﾝ情報 数当てゲーム");
    bool versionBoxSeen = false;
    session.Play([&] {
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        // The version box opens once the menu has closed, so its step is
        // queued from the menu and outlives it.
        std::optional<NextWindow> inVersionBox;
        const NextWindow inMenu(
            [&](QWidget& window) {
                auto* menu = qobject_cast<QMenu*>(&window);
                QVERIFY2(menu, "no window menu");
                const QList<QAction*> actions = menu->actions();
                QVERIFY(actions.size() >= 2);
                QVERIFY(actions[actions.size() - 2]->isSeparator());
                QCOMPARE(actions.back()->text(), aboutItem);
                inVersionBox.emplace(
                    [&](QWidget& box) {
                        QCOMPARE(box.windowTitle(), aboutCaption);
                        versionBoxSeen = true;
                        QPushButton* ok = ButtonTitled(&box, QStringLiteral("OK"));
                        QVERIFY(ok);
                        QTest::mouseClick(ok, Qt::LeftButton);
                    },
                    QStringLiteral("the version box"));
                QTest::keyClick(menu, Qt::Key_A);
            },
            QStringLiteral("the window menu"));
        if (!onFocusedButton)
            session.window()->setFocus();
        PressKey(session.game(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(OpenWindowCaptions().count(aboutCaption), 0);
        QVERIFY(session.game().IsOpen());
        QCOMPARE(session.History().size(), 1);
        QCOMPARE(session.Board(), QStringLiteral("5678"));
        QCOMPARE(session.Text(IDC_RESULT), QStringLiteral("0B 0H"));
    });
    QVERIFY(versionBoxSeen);
}

void GameWindowTest::scoreWindowShowsThisRecord()
{
    Session session;
    QString allTime;
    session.Play([&] {
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        const NextWindow inScore(
            [&](QWidget& box) {
                QCOMPARE(box.windowTitle(), Utf8("あなたの成績"));
                for (QLabel* label : box.findChildren<QLabel*>())
                    if (label->text().contains(Utf8("勝")))
                        allTime += label->text() + QLatin1Char('|');
                QTest::mouseClick(ButtonTitled(&box, QStringLiteral("OK")), Qt::LeftButton);
            },
            QStringLiteral("the score window"));
        session.Click(IDC_SCORE);
        QVERIFY(session.game().IsOpen());
    });
    QCOMPARE(allTime, Utf8("1勝 0敗|1勝 0敗|"));
}

void GameWindowTest::helpKeyWhileManualOpen()
{
    Session session;
    const QString manualCaption = Utf8("説明書");
    session.Play([&] {
        {
            const NextWindow inManual(
                [&](QWidget& manual) {
                    QVERIFY(session.manual().IsOpen());
                    QCOMPARE(manual.windowTitle(), manualCaption);
                    // F1 again inside the manual: the one manual stays the only one.
                    WithoutNewWindow([&] { QTest::keyClick(&manual, Qt::Key_F1); },
                                     QStringLiteral("F1 in the manual"));
                    QCOMPARE(QApplication::activeModalWidget(), &manual);
                    QCOMPARE(OpenWindowCaptions().count(manualCaption), 1);
                    manual.close();
                },
                QStringLiteral("the manual"));
            QTest::keyClick(session.window(), Qt::Key_F1);
        }
        QVERIFY(!session.manual().IsOpen());
        QVERIFY(session.game().IsOpen());

        const NextWindow inManual(
            [&](QWidget&) {
                QVERIFY(session.manual().IsOpen());
                session.manual().EndDialog(IDOK);
            },
            QStringLiteral("the manual from its button"));
        session.Click(ID_HELP);
        QVERIFY(!session.manual().IsOpen());
    });
}

void GameWindowTest::keysEditTheBoard_data()
{
    QTest::addColumn<int>("focus");  // the control with the focus; 0: as the window opens
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("board");

    QTest::newRow("digit with nothing selected") << 0 << "7" << "0000" << "0000" << "0000";
    QTest::newRow("right selects 1") << 0 << "R" << "1000" << "0000" << "0000";
    QTest::newRow("left selects 4") << 0 << "L" << "0001" << "0000" << "0000";
    QTest::newRow("right moves") << 0 << "R R R" << "0010" << "0000" << "0000";
    QTest::newRow("right wraps 4 to 1") << 0 << "R R R R R" << "1000" << "0000" << "0000";
    QTest::newRow("left wraps 1 to 4") << 0 << "R L" << "0001" << "0000" << "0000";
    QTest::newRow("shift right marks 1") << 0 << "SR" << "0000" << "1000" << "0000";
    QTest::newRow("shift left marks 4") << 0 << "SL" << "0000" << "0001" << "0000";
    QTest::newRow("mark wraps") << 0 << "SL SR" << "0000" << "1000" << "0000";
    QTest::newRow("rows move apart") << 0 << "R R SL" << "0100" << "0001" << "0000";
    QTest::newRow("digit writes the selected") << 0 << "R R 7" << "0100" << "0000" << "0700";
    QTest::newRow("every digit key") << 0 << "R 1 R 2 R 3 R 0" << "0001" << "0000" << "1230";
    QTest::newRow("keypad digit") << 0 << "L K5" << "0001" << "0000" << "0005";
    QTest::newRow("plus") << 0 << "R + +" << "1000" << "0000" << "2000";
    QTest::newRow("plus on 9") << 0 << "R 9 +" << "1000" << "0000" << "0000";
    QTest::newRow("minus on 0") << 0 << "R -" << "1000" << "0000" << "9000";
    QTest::newRow("keypad plus and minus") << 0 << "R K+ K+ K+ K-" << "1000" << "0000" << "2000";
    QTest::newRow("step with nothing selected") << 0 << "+ -" << "0000" << "0000" << "0000";
    QTest::newRow("swap") << 0 << "R 5 SR SR SR S" << "1000" << "0010" << "0050";
    QTest::newRow("swap without a mark") << 0 << "R R 4 S" << "0100" << "0000" << "4000";
    // One repeat: two swaps would give the board back as it was.
    QTest::newRow("held S swaps once") << 0 << "R 5 SR SR SR S ~S" << "1000" << "0010" << "0050";
    QTest::newRow("held + keeps stepping") << 0 << "R + ~+ ~+" << "1000" << "0000" << "3000";
    QTest::newRow("held right keeps moving") << 0 << "R ~R ~R" << "0010" << "0000" << "0000";
    QTest::newRow("shifted digit writes") << 0 << "R ^5" << "1000" << "0000" << "5000";
    QTest::newRow("shifted S") << 0 << "R 1 R ^S" << "0100" << "0000" << "0100";
    QTest::newRow("ctrl digit is not a key of the board") << 0 << "R C5" << "1000" << "0000" << "0000";
    QTest::newRow("up and down are not") << 0 << "R U D" << "1000" << "0000" << "0000";
    QTest::newRow("focus on key 5") << DigitKeyId(5) << "L L 8" << "0010" << "0000" << "0080";
    QTest::newRow("focus on swap") << IDC_SWAP << "R 3 SL S" << "1000" << "0001" << "0003";
    QTest::newRow("focus on TRY") << IDC_TRY << "R R R 6 R" << "0001" << "0000" << "0060";
    QTest::newRow("focus on the history") << IDC_HISTORY << "R 3 R 4 SR" << "0100" << "1000"
                                          << "3400";
}

// The keys work on the board whichever control has the focus, and leave the
// focus where it was: Left and Right no longer walk through the buttons.
void GameWindowTest::keysEditTheBoard()
{
    QFETCH(int, focus);
    QFETCH(QString, keys);
    QFETCH(QString, selected);
    QFETCH(QString, marked);
    QFETCH(QString, board);

    Session session;
    session.Play({[&] {
        QWidget* focused = focus ? session.game().GetDlgItem(focus) : session.window()->focusWidget();
        focused->setFocus(Qt::TabFocusReason);
        QCOMPARE(session.window()->focusWidget(), focused);
        session.Type(keys);
        QCOMPARE(FlagsText(session.round().selected), selected);
        QCOMPARE(FlagsText(session.round().marked), marked);
        QCOMPARE(session.Board(), board);
        if (!keys.contains(QLatin1Char('U')))
            QCOMPARE(session.window()->focusWidget(), focused);
        QVERIFY(session.History().isEmpty());
        QVERIFY(session.asked().empty());
    }});
}

void GameWindowTest::keysPaintLikePresses()
{
    Session session;
    session.Play({[&] {
        session.Type(QStringLiteral("R SL"));
        VerifyDigitColours(session, {kSelectionYellow, kPlainBlue, kPlainBlue, kMarkRed}, kBlack);
        // Selected and marked at once is drawn as selected, as with presses.
        session.Type(QStringLiteral("SR"));
        VerifyDigitColours(session, {kSelectionYellow, kPlainBlue, kPlainBlue, kPlainBlue}, kBlack);
        // Up and Down keep moving the focus between the buttons.
        QWidget* before = session.window()->focusWidget();
        session.Type(QStringLiteral("D"));
        QVERIFY(session.window()->focusWidget() != before);
    }});
}

void GameWindowTest::keysAfterTheRound_data()
{
    QTest::addColumn<int>("tries");
    QTest::addColumn<QString>("board");

    QTest::newRow("after a win") << 1 << QStringLiteral("1234");
    QTest::newRow("after a loss") << 10 << QStringLiteral("5678");
}

// A round over still takes the board's keys, as it takes the keypad; T does
// nothing while TRY is greyed.
void GameWindowTest::keysAfterTheRound()
{
    QFETCH(int, tries);
    QFETCH(QString, board);

    Session session;
    session.Play({[&] {
        session.EnterBoard(board.toLatin1().constData());
        for (int i = 0; i < tries; ++i)
            session.Click(IDC_TRY);
        QVERIFY(!session.Enabled(IDC_TRY));
        const RecordCounters counted = ReadRecordFile();
        const QString result = session.Text(IDC_RESULT);

        session.Type(QStringLiteral("T"));
        QCOMPARE(ReadRecordFile(), counted);
        QCOMPARE(session.Text(IDC_RESULT), result);
        QVERIFY(session.asked().empty());

        session.Type(QStringLiteral("L 9 SR S"));
        QCOMPARE(FlagsText(session.round().selected), QStringLiteral("0001"));
        QCOMPARE(FlagsText(session.round().marked), QStringLiteral("1000"));
        QCOMPARE(session.Board(), QStringLiteral("9") + board.mid(1, 2) + board.at(0));
        VerifyEndOfRoundBoard(session);
        session.Type(QStringLiteral("T"));
        QCOMPARE(ReadRecordFile(), counted);
    }});
}

// A held T sends repeats; only the press itself tries the board, so one
// board is never counted as several tries.
void GameWindowTest::heldTryKeyTriesOnce()
{
    Session session;
    session.Play({[&] {
        session.EnterBoard("5678");
        session.Type(QStringLiteral("T ~T ~T ~T"));
        QCOMPARE(session.round().tryCount, 1);
        QCOMPARE(session.History().size(), 1);
        session.Type(QStringLiteral("T"));
        QCOMPARE(session.round().tryCount, 2);
    }});
}

void GameWindowTest::tabWalksTemplateOrder_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("tab") << false;
    QTest::newRow("shift+tab") << true;
}

// Tab and Shift+Tab pass through the window's own keys and walk the controls
// in template order from the Exit button, which has the focus first, round
// to it again.
void GameWindowTest::tabWalksTemplateOrder()
{
    QFETCH(bool, backwards);

    QList<int> order = {IDOK, IDC_TRY, IDC_HISTORY};
    for (int digit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        order << DigitKeyId(digit);
    order << IDC_PLUS_ONE << IDC_MINUS_ONE << IDC_SWAP << ID_HELP << IDC_SCORE << IDC_NEXT_GAME << IDOK;
    if (backwards)
        std::reverse(order.begin(), order.end());

    Session session;
    session.Play({[&] {
        QList<int> walked;
        for (qsizetype step = 0; step < order.size(); ++step) {
            QWidget* focus = session.window()->focusWidget();
            const auto id = std::find_if(order.cbegin(), order.cend(),
                                         [&](int control) { return session.game().GetDlgItem(control) == focus; });
            walked << (id == order.cend() ? -1 : *id);
            if (backwards)
                PressKey(session.game(), Qt::Key_Backtab, Qt::ShiftModifier);
            else
                PressKey(session.game(), Qt::Key_Tab);
        }
        QCOMPARE(walked, order);
        QCOMPARE(session.Board(), QStringLiteral("0000"));
    }});
}

void GameWindowTest::keyPressesFocusedButton_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("board");

    QTest::newRow("space on ５") << DigitKeyId(5) << int(Qt::Key_Space) << int(Qt::NoModifier) << "0500";
    QTest::newRow("enter on ５") << DigitKeyId(5) << int(Qt::Key_Return) << int(Qt::NoModifier) << "0500";
    QTest::newRow("keypad enter on ＋１") << IDC_PLUS_ONE << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                         << "0100";
    QTest::newRow("space on －１") << IDC_MINUS_ONE << int(Qt::Key_Space) << int(Qt::NoModifier) << "0900";
}

// Space and Enter press the focused push button, as its click does; the
// window stays open and the focus where it was.
void GameWindowTest::keyPressesFocusedButton()
{
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, board);

    Session session;
    session.Play({[&] {
        session.SelectBox(2);
        QWidget* focused = session.game().GetDlgItem(focus);
        focused->setFocus(Qt::TabFocusReason);
        PressKey(session.game(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(session.Board(), board);
        QCOMPARE(session.window()->focusWidget(), focused);
        QVERIFY(session.game().IsOpen());
        QVERIFY(session.asked().empty());
    }});
}

void GameWindowTest::roundPlayedWithKeysOnly_data()
{
    QTest::addColumn<bool>("win");
    QTest::newRow("won on the second try") << true;
    QTest::newRow("lost on the tenth try") << false;
}

// From the first key to leaving, nothing but the keyboard: the record counts
// the round in NumApp.dat.
void GameWindowTest::roundPlayedWithKeysOnly()
{
    QFETCH(bool, win);

    Session session;
    const int result = session.Play({[&] {
        session.Type(QStringLiteral("R 5 R 6 R 7 R 8 T"));
        QCOMPARE(session.Text(IDC_RESULT), QStringLiteral("0B 0H"));
        QCOMPARE(session.History(), QStringList{Utf8("【1】5678   0B 0H")});
        // The try cleared the flags, so Right starts again at position 1.
        QCOMPARE(FlagsText(session.round().selected), QStringLiteral("0000"));
        if (win) {
            session.Type(QStringLiteral("R 1 R K2 R 3 R 4 T"));
            QCOMPARE(session.Text(IDC_RESULT), Utf8("大当り"));
            QCOMPARE(ReadRecordFile(), (RecordCounters{1, 0, 1, 0, 2}));
        } else {
            for (int tryNumber = 2; tryNumber <= 10; ++tryNumber)
                session.Type(QStringLiteral("T"));
            QCOMPARE(session.History().size(), 9);
            QCOMPARE(session.Text(IDC_RESULT), Utf8("ブー！"));
            QCOMPARE(session.Board(), QStringLiteral("1234"));
            QCOMPARE(ReadRecordFile(), (RecordCounters{0, 1, 0, 1, 0}));
        }
        QVERIFY(!session.Enabled(IDC_TRY));
        VerifyEndOfRoundBoard(session);
        // Enter presses the focused Exit button; the round is over, so
        // nothing is asked.
        QCOMPARE(session.window()->focusWidget(), session.game().GetDlgItem(IDOK));
        session.Type(QStringLiteral("Enter"));
    }});
    QCOMPARE(result, IDOK);
    QVERIFY(session.asked().empty());
    QCOMPARE(ReadRecordFile(), win ? (RecordCounters{1, 0, 1, 0, 2}) : (RecordCounters{0, 1, 0, 1, 0}));
}

void GameWindowTest::returnAfterTheRoundStartsTheNext_data()
{
    QTest::addColumn<QString>("round");
    QTest::newRow("won") << QStringLiteral("R 1 R 2 R 3 R 4 T");
    QTest::newRow("lost") << QStringLiteral("R 5 R 6 R 7 R 8 T T T T T T T T T T");
}

// A round that ends with TRY focused leaves the focus on 次のゲーム, drawn
// there: Enter then starts the next round, where on the greyed TRY it would
// leave the game.
void GameWindowTest::returnAfterTheRoundStartsTheNext()
{
    QFETCH(QString, round);

    Session session;
    session.Play({[&] {
        // A focus frame is drawn in the active window only.
        session.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(session.window()));
        QWidget* next = session.game().GetDlgItem(IDC_NEXT_GAME);
        const QImage unfocused = session.Paint(IDC_NEXT_GAME);
        session.Type(QStringLiteral("Tab"));
        QCOMPARE(session.window()->focusWidget(), session.game().GetDlgItem(IDC_TRY));
        session.Type(round);
        QVERIFY(!session.Enabled(IDC_TRY));
        QCOMPARE(session.window()->focusWidget(), next);
        QVERIFY2(session.Paint(IDC_NEXT_GAME) != unfocused, "次のゲーム shows no focus");

        session.Type(QStringLiteral("Enter"));
        QVERIFY(session.game().IsOpen());
        QVERIFY(session.Enabled(IDC_TRY));
        QCOMPARE(session.round().tryCount, 0);
        QCOMPARE(session.Text(IDC_RESULT), Utf8(kTextNoResult));
        QCOMPARE(session.window()->focusWidget(), next);
    }});
    QVERIFY(session.asked().empty());
}

void GameWindowTest::digitBoxName_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("digit");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << 1 << "5" << false << false << false << Utf8("1桁目 5");
    QTest::newRow("selected") << 1 << "5" << true << false << false << Utf8("1桁目 5 選択中");
    QTest::newRow("marked") << 2 << "3" << false << true << false << Utf8("2桁目 3 マーク");
    QTest::newRow("both") << 4 << "0" << true << true << false << Utf8("4桁目 0 選択中 マーク");
    QTest::newRow("answer") << 3 << "9" << false << false << true << Utf8("3桁目 9 正解の数字");
}

void GameWindowTest::digitBoxName()
{
    QFETCH(int, position);
    QFETCH(QString, digit);
    QFETCH(bool, selected);
    QFETCH(bool, marked);
    QFETCH(bool, answer);
    QFETCH(QString, name);

    QCOMPARE(DigitBoxName(position, digit, {selected, marked, answer}), name);
}

// What a screen reader reads for the board follows every change the colours
// show, and the result box reads its result.
void GameWindowTest::accessibleBoard()
{
    Session session;
    session.Play({[&] {
        QCOMPARE(session.DigitBoxNames(),
                 (QStringList{Utf8("1桁目 0"), Utf8("2桁目 0"), Utf8("3桁目 0"), Utf8("4桁目 0")}));
        QCOMPARE(session.AccessibleName(IDC_RESULT), Utf8("結果 ? ? ? ?"));

        session.SelectBox(2);
        session.Key(5);
        session.MarkBox(3);
        QCOMPARE(session.DigitBoxNames(), (QStringList{Utf8("1桁目 0"), Utf8("2桁目 5 選択中"),
                                                       Utf8("3桁目 0 マーク"), Utf8("4桁目 0")}));
        session.Type(QStringLiteral("SL"));
        QCOMPARE(session.AccessibleName(DigitBoxId(2)), Utf8("2桁目 5 選択中 マーク"));
        QCOMPARE(session.AccessibleName(DigitBoxId(3)), Utf8("3桁目 0"));
        // The frame around the board reads the four boxes.
        QCOMPARE(session.BoardName(), Utf8("盤面 1桁目 0、2桁目 5 選択中 マーク、3桁目 0、4桁目 0"));
        // The screen still shows the digits alone.
        QCOMPARE(session.Board(), QStringLiteral("0500"));

        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        QCOMPARE(session.DigitBoxNames(),
                 (QStringList{Utf8("1桁目 5"), Utf8("2桁目 6"), Utf8("3桁目 7"), Utf8("4桁目 8")}));
        QCOMPARE(session.AccessibleName(IDC_RESULT), Utf8("結果 1回目 0B 0H"));

        session.Type(QStringLiteral("R 1 R 2 R 3 R 4 T"));
        QCOMPARE(session.AccessibleName(IDC_RESULT), Utf8("結果 2回目 大当り"));
        QCOMPARE(session.DigitBoxNames(),
                 (QStringList{Utf8("1桁目 1 正解の数字"), Utf8("2桁目 2 正解の数字"),
                              Utf8("3桁目 3 正解の数字"), Utf8("4桁目 4 正解の数字")}));
        // A digit changed after the round is no longer the secret's.
        session.Type(QStringLiteral("R 9"));
        QCOMPARE(session.AccessibleName(DigitBoxId(1)), Utf8("1桁目 9 選択中"));
        QCOMPARE(session.AccessibleName(DigitBoxId(2)), Utf8("2桁目 2 正解の数字"));

        session.Click(IDC_NEXT_GAME);
        QCOMPARE(session.DigitBoxNames(),
                 (QStringList{Utf8("1桁目 0"), Utf8("2桁目 0"), Utf8("3桁目 0"), Utf8("4桁目 0")}));
        QCOMPARE(session.AccessibleName(IDC_RESULT), Utf8("結果 ? ? ? ?"));
    }});
}

void GameWindowTest::accessibleBoardAfterLoss()
{
    Session session;
    session.Play({[&] {
        session.EnterBoard("5678");
        for (int i = 0; i < 10; ++i)
            session.Click(IDC_TRY);
        QCOMPARE(session.AccessibleName(IDC_RESULT), Utf8("結果 10回目 ブー！ 正解 1 2 3 4"));
        QCOMPARE(session.DigitBoxNames(),
                 (QStringList{Utf8("1桁目 1 正解の数字"), Utf8("2桁目 2 正解の数字"),
                              Utf8("3桁目 3 正解の数字"), Utf8("4桁目 4 正解の数字")}));
        // A key puts the player's digits back; they are not the secret.
        session.Type(QStringLiteral("7"));
        QCOMPARE(session.DigitBoxNames(),
                 (QStringList{Utf8("1桁目 5"), Utf8("2桁目 6"), Utf8("3桁目 7"), Utf8("4桁目 8")}));
    }});
}

// The keys are read by their spoken names (ASCII digits, which a speech
// engine reads), the history by its title and its lines; the captions on
// screen stay as they are.
void GameWindowTest::accessibleControls()
{
    Session session;
    session.Play({[&] {
        const struct {
            int id;
            const char* caption;
            const char* spoken;
        } keys[] = {{IDC_SWAP, "←→", "入れ替え"},
                    {IDC_PLUS_ONE, "＋１", "プラス1"},
                    {IDC_MINUS_ONE, "－１", "マイナス1"},
                    {IDC_TRY, "Ｔ Ｒ Ｙ ！", "TRY"},
                    {DigitKeyId(1), "１", "1"},
                    {DigitKeyId(0), "０", "0"},
                    {IDC_NEXT_GAME, "次のゲーム", "次のゲーム"}};
        for (const auto& key : keys) {
            QCOMPARE(session.Text(key.id), Utf8(key.caption));
            QCOMPARE(session.AccessibleName(key.id), Utf8(key.spoken));
            QCOMPARE(QAccessible::queryAccessibleInterface(session.game().GetDlgItem(key.id))->role(),
                     QAccessible::Button);
        }
        for (int position = 1; position <= 4; ++position) {
            QAccessibleInterface* box =
                QAccessible::queryAccessibleInterface(session.game().GetDlgItem(DigitBoxId(position)));
            QCOMPARE(box->role(), QAccessible::StaticText);
            QVERIFY(!box->state().invisible);
        }
        const QString keyList =
            QAccessible::queryAccessibleInterface(session.window())->text(QAccessible::Description);
        for (const char* key : {"0～9で", "+で", "←と→で", "Shift+←とShift+→で", "Sで", "Tで", "Kで", "F1で"})
            QVERIFY2(keyList.contains(Utf8(key)), qPrintable(keyList));

        QCOMPARE(session.AccessibleName(IDC_HISTORY), Utf8("はずれデータ"));
        QAccessibleInterface* history =
            QAccessible::queryAccessibleInterface(session.game().GetDlgItem(IDC_HISTORY));
        // Its name is read once: no help text says it again after it.
        QCOMPARE(history->text(QAccessible::Help), QString());
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        session.Click(IDC_TRY);
        QCOMPARE(history->role(), QAccessible::List);
        QCOMPARE(history->childCount(), 2);
        QCOMPARE(history->child(0)->role(), QAccessible::ListItem);
        QCOMPARE(ListLines(session.game(), IDC_HISTORY),
                 (QStringList{Utf8("【1】5678   0B 0H"), Utf8("【2】5678   0B 0H")}));
        QCOMPARE(history->child(0)->text(QAccessible::Name), Utf8("1回目 5678 0B 0H"));
        QCOMPARE(history->child(1)->text(QAccessible::Name), Utf8("2回目 5678 0B 0H"));
        QCOMPARE(history->indexOfChild(history->child(1)), 1);
        QCOMPARE(history->child(1)->parent(), history);
        // Nothing a screen reader reads holds what espeak-ng skips, the key
        // list and the lines included, in play and once the round is lost.
        QVERIFY2(UnspeakableAccessibleTexts(session.window()).isEmpty(), qPrintable(UnspeakableAccessibleTexts(session.window()).join(u'|')));
        for (int tries = 2; tries < 10; ++tries)
            session.Click(IDC_TRY);
        QVERIFY2(UnspeakableAccessibleTexts(session.window()).isEmpty(), qPrintable(UnspeakableAccessibleTexts(session.window()).join(u'|')));
        // A new round empties the list, and a line read before is gone with it.
        QAccessibleInterface* firstLine = history->child(0);
        session.Click(IDC_NEXT_GAME);
        QCOMPARE(history->childCount(), 0);
        QVERIFY(!firstLine->isValid());
        QCOMPARE(history->child(0), nullptr);
    }});
}

void GameWindowTest::toolTipsNameTheKeys_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("tip");

    QTest::newRow("０") << DigitKeyId(0) << Utf8("選択中の桁にこの数字を入れる（0 キー）");
    QTest::newRow("７") << DigitKeyId(7) << Utf8("選択中の桁にこの数字を入れる（7 キー）");
    QTest::newRow("＋１") << IDC_PLUS_ONE << Utf8("選択中の数字を１増やす（+ キー）");
    QTest::newRow("－１") << IDC_MINUS_ONE << Utf8("選択中の数字を１減らす（- キー）");
    QTest::newRow("←→") << IDC_SWAP << Utf8("選択とマークの数字を入れ替える（S キー）");
    QTest::newRow("TRY") << IDC_TRY << Utf8("TRYする（T キー）");
    QTest::newRow("exit") << IDOK << Utf8("ゲームを終わる（Esc キー）");
    QTest::newRow("help") << ID_HELP << Utf8("説明書を開く（F1 キー）");
    QTest::newRow("next game, which has no key") << IDC_NEXT_GAME << Utf8("次のゲームを始める");
    QTest::newRow("score, which has no key") << IDC_SCORE << Utf8("成績を見る");
}

// Every button tells, where the pointer rests on it, what it does and the
// key that does the same.
void GameWindowTest::toolTipsNameTheKeys()
{
    QFETCH(int, id);
    QFETCH(QString, tip);

    Session session;
    session.Play({[&] {
        QCOMPARE(session.game().GetDlgItem(id)->toolTip(), tip);
        for (const QPushButton* button : session.window()->findChildren<QPushButton*>())
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->text()));
    }});
}

NUMAPP_TEST_MAIN(CWinApp, GameWindowTest)
#include "game_window_test.moc"
