// The game window played as a player plays it: clicks on the keypad and TRY,
// presses on the digit boxes, answers to the message boxes, and the colours
// read back from the painted pixels.
#include "control_ids.h"
#include "dialog_items.h"
#include "game_dlg.h"
#include "manual_dlg.h"
#include "modal_steps.h"
#include "record_file.h"
#include "round.h"
#include "score_dlg.h"
#include "test_main.h"
#include "texts.h"
#include "win_app.h"
#include "window_test.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// Deals the given digits in turn, over and over: a value of d × 3277 draws
// digit d, so {1, 2, 3, 4, 5, 6, 7, 8} hides 1234 and then 5678.
RandomSource Deal(std::vector<int> digits)
{
    return [digits = std::move(digits), next = std::size_t{0}]() mutable {
        return static_cast<std::int32_t>(digits[next++ % digits.size()] * 3277);
    };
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

// One game window, with its own round state, score window and manual, and
// scripted answers to its message boxes.
class Session {
public:
    // The first round hides 1234, the next one 5678.
    Session() : round_(Deal({1, 2, 3, 4, 5, 6, 7, 8}))
    {
        AfxGetApp()->SetMessageBoxSeam([this](const MessageBoxRequest& request) {
            asked_.push_back(request);
            askedOverWindow_.push_back(window() && window()->isVisible());
            if (answers_.empty())
                return request.buttons == MessageButtons::Ok ? IDOK : IDNO;
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }

    ~Session()
    {
        AfxGetApp()->SetMainWindow(nullptr);
        AfxGetApp()->SetMessageBoxSeam(nullptr);
    }

    // Opens the window and plays inside its modal loop; a window left open
    // is ended without questions. Returns how the window ended.
    int Play(const std::function<void()>& inside)
    {
        game_ = std::make_unique<CGameDlg>(round_, score_, manual_);
        AfxGetApp()->SetMainWindow(game_.get());
        return RunModal(*game_, inside);
    }

    void AnswerNext(int answer) { answers_.push_back(answer); }
    const std::vector<MessageBoxRequest>& asked() const { return asked_; }
    // Whether the game window was on screen when each box was asked.
    const std::vector<bool>& askedOverWindow() const { return askedOverWindow_; }

    CGameDlg& game() { return *game_; }
    QDialog* window() const { return game_ ? game_->window() : nullptr; }
    RoundState& round() { return round_; }
    CManualDlg& manual() { return manual_; }

    void Click(int id) { ::Click(*game_, id); }
    void Key(int digit) { Click(DigitKeyId(digit)); }
    void PressAt(QPoint client, Qt::MouseButton button) { ::PressAt(*game_, client, button); }

    QPoint CentreOf(int id) const { return game_->ItemRect(id).center(); }
    void SelectBox(int position) { PressAt(CentreOf(DigitBoxId(position)), Qt::LeftButton); }
    void MarkBox(int position) { PressAt(CentreOf(DigitBoxId(position)), Qt::RightButton); }

    // Writes a four-digit board such as "5678" box by box.
    void EnterBoard(const char* digits)
    {
        for (int position = 1; position <= 4; ++position) {
            SelectBox(position);
            Key(digits[position - 1] - '0');
        }
    }

    QString Board() const
    {
        QString board;
        for (int position = 1; position <= 4; ++position)
            board += game_->GetDlgItemText(DigitBoxId(position));
        return board;
    }

    QStringList History() const
    {
        QStringList lines;
        for (int i = 0; i < game_->ListCount(IDC_HISTORY); ++i)
            lines << game_->ListText(IDC_HISTORY, i);
        return lines;
    }

    QImage Paint(int id) const { return game_->GetDlgItem(id)->grab().toImage(); }

private:
    RoundState round_;
    CScoreDlg score_;
    CManualDlg manual_;
    std::unique_ptr<CGameDlg> game_;
    std::deque<int> answers_;
    std::vector<MessageBoxRequest> asked_;
    std::vector<bool> askedOverWindow_;
};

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
    void recordCutShortWhileOpen();
    void windowMenuOpensVersionBox();
    void scoreWindowShowsThisRecord();
    void helpKeyWhileManualOpen();
};

void GameWindowTest::initialState()
{
    Session session;
    QVERIFY(WriteRecordFile({3, 2, 5, 4, 20}));
    const int result = session.Play([&] {
        QCOMPARE(session.window()->windowTitle(), Utf8("数あてゲーム"));
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("? ? ? ?"));
        VerifyColours(session.Paint(IDC_RESULT), kResultRed, kGreen);
        QCOMPARE(session.Board(), QStringLiteral("0000"));
        VerifyPlainBoard(session);
        QCOMPARE(session.window()->focusWidget(), session.game().GetDlgItem(IDOK));
        QVERIFY(session.game().IsItemEnabled(IDC_TRY));
        QVERIFY(session.History().isEmpty());
        // The run starts afresh; the all-time counts stay.
        QCOMPARE(ReadRecordFile(), (RecordCounters{0, 0, 5, 4, 20}));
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

void GameWindowTest::wonRound()
{
    Session session;
    session.Play([&] {
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), QStringLiteral("0B 0H"));
        QCOMPARE(session.History(), QStringList{Utf8("【1】5678   0B 0H")});
        QCOMPARE(ReadRecordFile(), RecordCounters{});

        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("大当り"));
        VerifyColours(session.Paint(IDC_RESULT), kResultRed, kGreen);
        QCOMPARE(session.History().size(), 1);
        QVERIFY(!session.game().IsItemEnabled(IDC_TRY));
        // The focus leaves the greyed button for the window, not for a line
        // of the history.
        QCOMPARE(session.window()->focusWidget(), session.window());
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
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("ブー！"));
        QCOMPARE(session.History(), expected);
        QCOMPARE(session.Board(), QStringLiteral("1234"));
        VerifyEndOfRoundBoard(session);
        QVERIFY(!session.game().IsItemEnabled(IDC_TRY));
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

        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("? ? ? ?"));
        QVERIFY(session.History().isEmpty());
        QVERIFY(session.game().IsItemEnabled(IDC_TRY));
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
            QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), QStringLiteral("0B 0H"));
            QCOMPARE(session.History().size(), 2);
            QCOMPARE(session.Board(), QStringLiteral("5678"));
            QCOMPARE(ReadRecordFile(), RecordCounters{});
            return;
        }
        QCOMPARE(ReadRecordFile(), (RecordCounters{0, 1, 0, 1, 0}));
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("? ? ? ?"));
        QVERIFY(session.History().isEmpty());
        QCOMPARE(session.Board(), QStringLiteral("0000"));
        VerifyPlainBoard(session);
        // A new secret was dealt: the second one, 5678, wins at once.
        session.EnterBoard("5678");
        session.Click(IDC_TRY);
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("大当り"));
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
        QVERIFY(!session.game().IsItemEnabled(IDC_TRY));

        session.Click(IDC_NEXT_GAME);
        QVERIFY(session.asked().empty());
        QCOMPARE(ReadRecordFile(), counted);
        QVERIFY(session.game().IsItemEnabled(IDC_TRY));
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("? ? ? ?"));
        QCOMPARE(session.Board(), QStringLiteral("0000"));
        QVERIFY(session.History().isEmpty());
        VerifyPlainBoard(session);
    });
}

enum class Leave { ExitButton, CloseBox, Escape };

void GameWindowTest::leaving_data()
{
    QTest::addColumn<Leave>("way");
    QTest::addColumn<int>("tries");
    QTest::addColumn<int>("answer");  // 0: no question expected
    QTest::addColumn<int>("ended");   // 0: the window stays open
    QTest::addColumn<int>("losses");

    const struct {
        const char* name;
        Leave way;
        int ended;
    } ways[] = {{"exit", Leave::ExitButton, IDOK},
                {"close box", Leave::CloseBox, IDCANCEL},
                {"escape", Leave::Escape, IDCANCEL}};
    for (const auto& w : ways) {
        QTest::addRow("%s, fresh round", w.name) << w.way << 0 << 0 << w.ended << 0;
        QTest::addRow("%s, in play, No", w.name) << w.way << 1 << IDNO << 0 << 0;
        QTest::addRow("%s, in play, Yes", w.name) << w.way << 1 << IDYES << w.ended << 1;
    }
}

void GameWindowTest::leaving()
{
    QFETCH(Leave, way);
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
        switch (way) {
        case Leave::ExitButton:
            session.Click(IDOK);
            break;
        case Leave::CloseBox:
            session.window()->close();
            break;
        case Leave::Escape: {
            QWidget* focus = session.window()->focusWidget();
            QTest::keyClick(focus ? focus : session.window(), Qt::Key_Escape);
            break;
        }
        }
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
        QVERIFY(!session.game().record().persistent());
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
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("大当り"));
        QCOMPARE(session.asked().size(), std::size_t{1});
    });
    QVERIFY(QFileInfo(QStringLiteral("NumApp.dat")).isDir());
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
        QVERIFY(session.game().record().persistent());
        path = QDir::current().absoluteFilePath(QStringLiteral("NumApp.dat"));
        QCOMPARE(::truncate("NumApp.dat", 0), 0);
        session.EnterBoard("1234");
        session.Click(IDC_TRY);
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("大当り"));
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
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), Utf8("大当り"));
        QCOMPARE(session.game().record().totalWins(), 2);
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

void GameWindowTest::windowMenuOpensVersionBox()
{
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
        QTest::keyClick(session.window(), Qt::Key_Space, Qt::AltModifier);

        QCOMPARE(OpenWindowCaptions().count(aboutCaption), 0);
        QVERIFY(session.game().IsOpen());
        QCOMPARE(session.History().size(), 1);
        QCOMPARE(session.Board(), QStringLiteral("5678"));
        QCOMPARE(session.game().GetDlgItemText(IDC_RESULT), QStringLiteral("0B 0H"));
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

NUMAPP_TEST_MAIN(CWinApp, GameWindowTest)
#include "game_window_test.moc"
