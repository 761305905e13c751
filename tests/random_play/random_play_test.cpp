// Thousands of random gestures against the game window, offscreen, from a
// fixed seed: keypad keys, TRY, swap, presses anywhere with either button,
// next game and the score window, every question answered at random. After
// each gesture the window, the round and the record must still agree.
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

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <memory>
#include <optional>
#include <random>

namespace {

constexpr int kSteps = 10000;
constexpr unsigned kSecretSeed = 1729;   // the secrets the rounds deal
constexpr unsigned kPlayerSeed = 65537;  // the gestures and the answers

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The round's secrets from a seed of our own, so every run plays the same.
RandomSource FixedSource(unsigned seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return std::uniform_int_distribution<std::int32_t>(0, 32767)(*engine); };
}

// What the player has seen counted since the record was last cleared.
struct Tally {
    int wins = 0;
    int losses = 0;
    int winTries = 0;
};

enum class Gesture {
    DigitKey,
    StepKey,
    Swap,
    PressDigitBox,
    PressBackground,
    Try,
    EnterSecret,
    NextGame,
    ScoreWindow,
};

const char* Name(Gesture gesture)
{
    switch (gesture) {
    case Gesture::DigitKey: return "digit key";
    case Gesture::StepKey: return "+1/-1 key";
    case Gesture::Swap: return "swap";
    case Gesture::PressDigitBox: return "press on a digit box";
    case Gesture::PressBackground: return "press on the background";
    case Gesture::Try: return "TRY";
    case Gesture::EnterSecret: return "enter the secret";
    case Gesture::NextGame: return "next game";
    case Gesture::ScoreWindow: return "score window";
    }
    return "?";
}

// Plays the window at random and checks it after every gesture.
class RandomPlayer {
public:
    RandomPlayer(CGameDlg& game, RoundState& round, RecordStore& record, CScoreDlg& score)
        : game_(game), round_(round), record_(record), score_(score), random_(kPlayerSeed)
    {
    }

    // The message-box seam: every question answered at random.
    int Answer(const MessageBoxRequest& request)
    {
        asked_.push_back(request);
        lastAnswer_ = request.buttons == MessageButtons::Ok ? IDOK : Chance(50) ? IDYES : IDNO;
        return lastAnswer_;
    }

    void Play(int steps)
    {
        Verify();
        for (int step = 1; step <= steps && !QTest::currentTestFailed(); ++step) {
            const Gesture gesture = NextGesture();
            const auto askedBefore = asked_.size();
            Perform(gesture);
            // Only TRY, next game and the score window have anything to ask.
            if (!AsksQuestions(gesture))
                QCOMPARE(asked_.size(), askedBefore);
            if (!QTest::currentTestFailed())
                Verify();
            if (QTest::currentTestFailed())
                qWarning("failed at step %d (%s)", step, Name(gesture));
        }
        if (game_.IsOpen())
            game_.EndDialog(IDCANCEL);
    }

    const Tally& tally() const { return tally_; }
    int wins() const { return winsSeen_; }
    int tenthMisses() const { return tenthMisses_; }
    int abandoned() const { return abandoned_; }
    int clears() const { return clears_; }

private:
    bool Chance(int percent) { return std::uniform_int_distribution(1, 100)(random_) <= percent; }
    int Pick(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }

    Gesture NextGesture()
    {
        // Weights in the order of Gesture: mostly editing and trying, now and
        // then a new round or the score window.
        static constexpr std::array kWeights{24, 8, 5, 22, 6, 24, 3, 4, 2};
        std::discrete_distribution<int> pick(kWeights.begin(), kWeights.end());
        return static_cast<Gesture>(pick(random_));
    }

    static bool AsksQuestions(Gesture gesture)
    {
        return gesture == Gesture::Try || gesture == Gesture::NextGame || gesture == Gesture::ScoreWindow;
    }

    void Perform(Gesture gesture)
    {
        switch (gesture) {
        case Gesture::DigitKey: Click(DigitKeyId(Pick(0, 9))); break;
        case Gesture::StepKey: Click(Chance(50) ? IDC_PLUS_ONE : IDC_MINUS_ONE); break;
        case Gesture::Swap: Click(IDC_SWAP); break;
        case Gesture::PressDigitBox: PressDigitBoxId(); break;
        case Gesture::PressBackground: PressBackground(); break;
        case Gesture::Try: Try(); break;
        case Gesture::EnterSecret: EnterSecret(); break;
        case Gesture::NextGame: NextGame(); break;
        case Gesture::ScoreWindow: OpenScoreWindow(); break;
        }
    }

    void Click(int id) { ::Click(game_, id); }
    void PressAt(QPoint client, Qt::MouseButton button) { ::PressAt(game_, client, button); }

    Qt::MouseButton AnyButton() { return Chance(50) ? Qt::LeftButton : Qt::RightButton; }

    void PressDigitBoxId()
    {
        const int position = Pick(1, 4);
        const QRect box = game_.ItemRect(DigitBoxId(position));
        const Qt::MouseButton button = AnyButton();
        const bool left = button == Qt::LeftButton;
        const auto untouched = left ? round_.marked : round_.selected;
        PressAt({Pick(box.left(), box.right()), Pick(box.top(), box.bottom())}, button);

        const auto& flags = left ? round_.selected : round_.marked;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(flags[i], i == position - 1 ? 1 : 0);
        QCOMPARE(left ? round_.marked : round_.selected, untouched);
    }

    // A point of the window's own surface, a frame or a label: not a button,
    // not the list, and clear of the digit boxes by a margin.
    std::optional<QPoint> BackgroundPoint()
    {
        QWidget* surface = game_.window();
        for (int attempt = 0; attempt < 50; ++attempt) {
            const QPoint point(Pick(0, surface->width() - 1), Pick(0, surface->height() - 1));
            bool nearBox = false;
            for (int position = 1; position <= 4; ++position)
                nearBox |= game_.ItemRect(DigitBoxId(position)).adjusted(-3, -3, 3, 3).contains(point);
            if (nearBox)
                continue;
            bool onControl = false;
            for (QWidget* widget = surface->childAt(point); widget && widget != surface;
                 widget = widget->parentWidget())
                onControl |= qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractScrollArea*>(widget);
            if (!onControl)
                return point;
        }
        return std::nullopt;
    }

    void PressBackground()
    {
        const std::optional<QPoint> point = BackgroundPoint();
        QVERIFY2(point, "no free background on the window");
        const Qt::MouseButton button = AnyButton();
        const bool left = button == Qt::LeftButton;
        const auto untouched = left ? round_.marked : round_.selected;
        PressAt(*point, button);

        const auto& flags = left ? round_.selected : round_.marked;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(flags[i], 0);
        QCOMPARE(left ? round_.marked : round_.selected, untouched);
    }

    // Selects each box in turn and keys in the secret, so that rounds are won
    // now and then and not only lost.
    void EnterSecret()
    {
        for (int position = 1; position <= 4; ++position) {
            const QPoint centre = game_.ItemRect(DigitBoxId(position)).center();
            PressAt(centre, Qt::LeftButton);
            Click(DigitKeyId(round_.secret[position - 1]));
        }
    }

    bool BoardHasDuplicate() const
    {
        for (int j = 1; j < 4; ++j)
            for (int k = 0; k < j; ++k)
                if (round_.guess[j] == round_.guess[k])
                    return true;
        return false;
    }

    void Try()
    {
        const bool wasOver = RoundOver(round_);
        const int triesBefore = round_.tryCount;
        const bool duplicate = BoardHasDuplicate();
        const auto askedBefore = asked_.size();
        Click(IDC_TRY);

        if (wasOver) {
            QCOMPARE(asked_.size(), askedBefore);  // TRY is greyed: nothing happens
            return;
        }
        if (duplicate) {
            QCOMPARE(asked_.size(), askedBefore + 1);
            QCOMPARE(asked_.back().icon, MessageIcon::Exclamation);
            QVERIFY(asked_.back().text.endsWith(Utf8("が同じ数字です。")));
            QCOMPARE(round_.tryCount, triesBefore);
            return;
        }
        QCOMPARE(asked_.size(), askedBefore);
        const QString result = ItemText(game_, IDC_RESULT);
        if (result == Utf8("大当り")) {
            QCOMPARE(round_.tryCount, 10);
            ++tally_.wins;
            tally_.winTries += triesBefore + 1;
            ++winsSeen_;
        } else if (result == Utf8("ブー！")) {
            QCOMPARE(triesBefore, 9);
            QCOMPARE(round_.tryCount, 10);
            ++tally_.losses;
            ++tenthMisses_;
        } else {
            static const QRegularExpression kResultText(QStringLiteral("^[0-4]B [0-4]H$"));
            QVERIFY2(kResultText.match(result).hasMatch(), qPrintable(result));
            QCOMPARE(round_.tryCount, triesBefore + 1);
        }
    }

    void NextGame()
    {
        const bool inPlay = RoundInPlay(round_);
        const int triesBefore = round_.tryCount;
        const qsizetype linesBefore = ListLines(game_, IDC_HISTORY).size();
        const auto askedBefore = asked_.size();
        Click(IDC_NEXT_GAME);

        if (!inPlay) {
            QCOMPARE(asked_.size(), askedBefore);
            VerifyFreshRound();
            return;
        }
        QCOMPARE(asked_.size(), askedBefore + 1);
        QCOMPARE(asked_.back().text, Utf8(kTextAbandonQuestion));
        QCOMPARE(asked_.back().icon, MessageIcon::Question);
        if (LastAnswerWasYes()) {
            ++tally_.losses;
            ++abandoned_;
            VerifyFreshRound();
        } else {
            QCOMPARE(round_.tryCount, triesBefore);
            QCOMPARE(ListLines(game_, IDC_HISTORY).size(), linesBefore);
        }
    }

    void VerifyFreshRound()
    {
        QCOMPARE(round_.tryCount, 0);
        QVERIFY(ListLines(game_, IDC_HISTORY).isEmpty());
        QCOMPARE(ItemText(game_, IDC_RESULT), Utf8(kTextNoResult));
        for (int position = 1; position <= 4; ++position)
            QCOMPARE(ItemText(game_, DigitBoxId(position)), QStringLiteral("0"));
    }

    static QString WinsLosses(int wins, int losses)
    {
        return QString::asprintf(kFormatWinsLosses, wins, losses);
    }

    // The score window runs a modal loop of its own: it is read, perhaps
    // cleared, and closed from inside that loop, closed even when a check
    // fails so that the step returns.
    void OpenScoreWindow()
    {
        {
            const NextWindow inScore(
                [this](QWidget&) {
                    QVERIFY(score_.IsOpen());
                    InspectScoreWindow();
                    ::Click(score_, IDOK);
                },
                QStringLiteral("the score window"));
            Click(IDC_SCORE);
        }
        QVERIFY(!score_.IsOpen());
    }

    void InspectScoreWindow()
    {
        QCOMPARE(ItemText(score_, IDC_TOTAL), WinsLosses(tally_.wins, tally_.losses));
        QCOMPARE(ItemText(score_, IDC_THIS_RUN), WinsLosses(tally_.wins, tally_.losses));
        if (!Chance(50))
            return;
        const auto askedBefore = asked_.size();
        QTest::mouseClick(score_.GetDlgItem(IDC_CLEAR), Qt::LeftButton);
        QCOMPARE(asked_.size(), askedBefore + 1);
        QCOMPARE(asked_.back().text, Utf8(kTextClearQuestion));
        if (LastAnswerWasYes()) {
            tally_ = {};
            ++clears_;
        }
        QCOMPARE(ItemText(score_, IDC_TOTAL), WinsLosses(tally_.wins, tally_.losses));
    }

    bool LastAnswerWasYes() const { return lastAnswer_ == IDYES; }

    void Verify()
    {
        QVERIFY(round_.tryCount >= 0 && round_.tryCount <= 10);

        static const QRegularExpression kHistoryLine(QStringLiteral("^【(\\d)】\\d{4}   [0-4]B [0-4]H$"));
        const QStringList history = ListLines(game_, IDC_HISTORY);
        const int lines = int(history.size());
        QVERIFY2(lines <= 9, qPrintable(QString::number(lines)));
        for (int i = 0; i < lines; ++i) {
            const QString& line = history[i];
            const QRegularExpressionMatch match = kHistoryLine.match(line);
            QVERIFY2(match.hasMatch(), qPrintable(line));
            QCOMPARE(match.captured(1).toInt(), i + 1);
        }
        if (!RoundOver(round_))
            QCOMPARE(lines, round_.tryCount);

        QCOMPARE(game_.GetDlgItem(IDC_TRY)->isEnabled(), !RoundOver(round_));
        for (int position = 1; position <= 4; ++position)
            QCOMPARE(ItemText(game_, DigitBoxId(position)),
                     QString::fromStdString(round_.shown[position - 1]));

        // The run began on an empty record, and clearing clears both halves.
        QCOMPARE(CountersOf(record_),
                 (RecordCounters{tally_.wins, tally_.losses, tally_.wins, tally_.losses, tally_.winTries}));

        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(game_.window()));
    }

    CGameDlg& game_;
    RoundState& round_;
    RecordStore& record_;
    CScoreDlg& score_;
    std::mt19937 random_;
    std::vector<MessageBoxRequest> asked_;
    int lastAnswer_ = 0;
    Tally tally_;
    int winsSeen_ = 0;
    int tenthMisses_ = 0;
    int abandoned_ = 0;
    int clears_ = 0;
};

}  // namespace

class RandomPlayTest : public WindowTest {
    Q_OBJECT

private slots:
    void thousandsOfRandomSteps();
};

void RandomPlayTest::thousandsOfRandomSteps()
{
    RoundState round(FixedSource(kSecretSeed));
    RecordStore record;
    CScoreDlg score(record);
    CManualDlg manual;
    Tally tally;
    {
        CGameDlg game(round, record, score, manual);
        RandomPlayer player(game, round, record, score);
        AfxGetApp()->SetMainWindow(&game);
        AfxGetApp()->SetMessageBoxSeam([&player](const MessageBoxRequest& request) {
            return player.Answer(request);
        });
        RunModal(game, [&player] { player.Play(kSteps); });
        AfxGetApp()->SetMessageBoxSeam(nullptr);
        AfxGetApp()->SetMainWindow(nullptr);
        if (QTest::currentTestFailed())
            return;
        tally = player.tally();
        qInfo("%d steps: %d rounds won, %d lost on the tenth try, %d abandoned; %d clears", kSteps,
              player.wins(), player.tenthMisses(), player.abandoned(), player.clears());
        // A run that never won, lost, abandoned or cleared would prove little.
        QVERIFY(player.wins() >= 5);
        QVERIFY(player.tenthMisses() >= 5);
        QVERIFY(player.abandoned() >= 5);
        QVERIFY(player.clears() >= 1);
    }

    // The file on disk holds what the window counted.
    QCOMPARE(ReadFileBytes().size(), kRecordSize);
    QCOMPARE(ReadRecordFile(),
             (RecordCounters{tally.wins, tally.losses, tally.wins, tally.losses, tally.winTries}));
}

NUMAPP_TEST_MAIN(CWinApp, RandomPlayTest)
#include "random_play_test.moc"
