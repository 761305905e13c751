// Thousands of random gestures against the game window, offscreen, from a
// fixed seed: keypad keys, TRY, swap, presses anywhere with either button,
// next game and the score window, every question answered at random. After
// each gesture the window, the round and the record must still agree. A
// failure prints the gestures so far as a case of replay(), which plays
// fixed lists of gestures under the same checks.
#include "resources/control_ids.h"
#include "tests/support/dialog_items.h"
#include "tests/support/game_session.h"
#include "windows/game_dlg.h"
#include "windows/manual_dlg.h"
#include "tests/support/modal_steps.h"
#include "tests/support/record_file.h"
#include "game/round.h"
#include "windows/score_dlg.h"
#include "tests/support/test_main.h"
#include "resources/texts.h"
#include "dialogs/win_app.h"
#include "tests/support/window_test.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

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

// One gesture, whole: what is pressed and where, and how the question it may
// raise is answered. A failure prints the steps so far in their text form,
// which replay_data() takes as a case.
struct Step {
    enum class Kind { Key, Press, Try, EnterSecret, NextGame, ScoreWindow };
    Kind kind = Kind::Key;
    int id = 0;                               // Key: the keypad button
    Qt::MouseButton button = Qt::LeftButton;  // Press
    QPoint at{};                              // Press, in client coordinates
    int box = 0;                              // Press: the centre of this digit box instead
    bool clear = false;                       // ScoreWindow: press "成績をクリア"
    bool yes = false;                         // the answer to its Yes/No question
};

// The keypad's buttons other than the digits, as steps write them.
constexpr std::pair<int, const char*> kSymbolKeys[] = {
    {IDC_PLUS_ONE, "+1"}, {IDC_MINUS_ONE, "-1"}, {IDC_SWAP, "swap"}};

// "key 7", "key +1", "key swap", "left 31,88", "right box 2", "try",
// "secret", "next yes", "score", "score clear no".
QString TextOf(const Step& step)
{
    const QString yesNo = step.yes ? QStringLiteral("yes") : QStringLiteral("no");
    switch (step.kind) {
    case Step::Kind::Key:
        for (const auto& [id, name] : kSymbolKeys) {
            if (id == step.id)
                return QStringLiteral("key ") + QLatin1String(name);
        }
        return QStringLiteral("key %1").arg(DigitOfKeyId(step.id));
    case Step::Kind::Press: {
        const QString button = step.button == Qt::LeftButton ? QStringLiteral("left") : QStringLiteral("right");
        if (step.box)
            return button + QStringLiteral(" box %1").arg(step.box);
        return button + QStringLiteral(" %1,%2").arg(step.at.x()).arg(step.at.y());
    }
    case Step::Kind::Try: return QStringLiteral("try");
    case Step::Kind::EnterSecret: return QStringLiteral("secret");
    case Step::Kind::NextGame: return QStringLiteral("next ") + yesNo;
    case Step::Kind::ScoreWindow:
        return step.clear ? QStringLiteral("score clear ") + yesNo : QStringLiteral("score");
    }
    return {};
}

std::optional<Step> StepFromText(const QString& text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString first = words.value(0);
    const qsizetype count = words.size();
    if (first == QStringLiteral("key") && count == 2) {
        for (const auto& [id, name] : kSymbolKeys) {
            if (words[1] == QLatin1String(name))
                return Step{.kind = Step::Kind::Key, .id = id};
        }
        bool digit = false;
        const int value = words[1].toInt(&digit);
        if (digit && value >= 0 && value <= 9)
            return Step{.kind = Step::Kind::Key, .id = DigitKeyId(value)};
    }
    if ((first == QStringLiteral("left") || first == QStringLiteral("right")) && count >= 2) {
        Step press{.kind = Step::Kind::Press,
                   .button = first == QStringLiteral("left") ? Qt::LeftButton : Qt::RightButton};
        bool x = false, y = false;
        const QStringList point = words[1].split(QLatin1Char(','));
        if (count == 3 && words[1] == QStringLiteral("box"))
            press.box = words[2].toInt();
        else if (count == 2 && point.size() == 2)
            press.at = QPoint(point[0].toInt(&x), point[1].toInt(&y));
        if ((press.box >= 1 && press.box <= 4) || (x && y))
            return press;
    }
    if (text == QStringLiteral("try"))
        return Step{.kind = Step::Kind::Try};
    if (text == QStringLiteral("secret"))
        return Step{.kind = Step::Kind::EnterSecret};
    const QString last = words.value(count - 1);
    const bool answered = last == QStringLiteral("yes") || last == QStringLiteral("no");
    if (first == QStringLiteral("next") && count == 2 && answered)
        return Step{.kind = Step::Kind::NextGame, .yes = words[1] == QStringLiteral("yes")};
    if (text == QStringLiteral("score"))
        return Step{.kind = Step::Kind::ScoreWindow};
    if (first == QStringLiteral("score") && count == 3 && words[1] == QStringLiteral("clear") && answered)
        return Step{.kind = Step::Kind::ScoreWindow, .clear = true, .yes = words[2] == QStringLiteral("yes")};
    return std::nullopt;
}

QString TextOf(const std::vector<Step>& steps)
{
    QStringList texts;
    for (const Step& step : steps)
        texts << TextOf(step);
    return texts.join(QStringLiteral("; "));
}

// Whether a press at `point` lands on the window's own surface, a frame or
// a label, and not on a button or the list, which take presses themselves.
bool OnTheSurface(CGameDlg& game, QPoint point)
{
    QWidget* surface = game.window();
    for (QWidget* widget = surface->childAt(point); widget && widget != surface; widget = widget->parentWidget()) {
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractScrollArea*>(widget))
            return false;
    }
    return true;
}

// The digit box a press at `point` is well inside, or 0 for a point clear
// of every box by a margin; nullopt for a point at a box's edge.
std::optional<int> BoxUnder(CGameDlg& game, QPoint point)
{
    for (int position = 1; position <= 4; ++position) {
        const QRect box = game.ItemRect(DigitBoxId(position));
        if (box.contains(point))
            return position;
        if (box.adjusted(-3, -3, 3, 3).contains(point))
            return std::nullopt;
    }
    return 0;
}

// The steps a player takes at random, from a seed: mostly editing and
// trying, now and then a new round or the score window, every question
// answered at random.
class RandomSteps {
public:
    explicit RandomSteps(unsigned seed) : random_(seed) {}

    std::optional<Step> Next(CGameDlg& game)
    {
        // Weights in the order of the cases below.
        static constexpr std::array kWeights{24, 8, 5, 22, 6, 24, 3, 4, 2};
        std::discrete_distribution<int> pick(kWeights.begin(), kWeights.end());
        switch (pick(random_)) {
        case 0: return Step{.kind = Step::Kind::Key, .id = DigitKeyId(Pick(0, 9))};
        case 1: return Step{.kind = Step::Kind::Key, .id = Chance(50) ? IDC_PLUS_ONE : IDC_MINUS_ONE};
        case 2: return Step{.kind = Step::Kind::Key, .id = IDC_SWAP};
        case 3: {
            const QRect box = game.ItemRect(DigitBoxId(Pick(1, 4)));
            const Qt::MouseButton button = AnyButton();
            return Step{.kind = Step::Kind::Press,
                        .button = button,
                        .at = {Pick(box.left(), box.right()), Pick(box.top(), box.bottom())}};
        }
        case 4: {
            const Qt::MouseButton button = AnyButton();
            const std::optional<QPoint> point = BackgroundPoint(game);
            if (!point)
                return std::nullopt;
            return Step{.kind = Step::Kind::Press, .button = button, .at = *point};
        }
        case 5: return Step{.kind = Step::Kind::Try};
        case 6: return Step{.kind = Step::Kind::EnterSecret};
        case 7: return Step{.kind = Step::Kind::NextGame, .yes = Chance(50)};
        default: {
            const bool clear = Chance(50);
            return Step{.kind = Step::Kind::ScoreWindow, .clear = clear, .yes = clear && Chance(50)};
        }
        }
    }

private:
    bool Chance(int percent) { return std::uniform_int_distribution(1, 100)(random_) <= percent; }
    int Pick(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
    Qt::MouseButton AnyButton() { return Chance(50) ? Qt::LeftButton : Qt::RightButton; }

    // A point of the window's own surface, a frame or a label, clear of the
    // digit boxes by a margin.
    std::optional<QPoint> BackgroundPoint(CGameDlg& game)
    {
        const QWidget* surface = game.window();
        for (int attempt = 0; attempt < 50; ++attempt) {
            const QPoint point(Pick(0, surface->width() - 1), Pick(0, surface->height() - 1));
            if (BoxUnder(game, point) == 0 && OnTheSurface(game, point))
                return point;
        }
        return std::nullopt;
    }

    std::mt19937 random_;
};

// Plays steps on the window and checks it after every one.
class Player {
public:
    Player(CGameDlg& game, RoundState& round, RecordStore& record, CScoreDlg& score)
        : game_(game), round_(round), record_(record), score_(score)
    {
    }

    // The message-box seam: each question answered as the step says.
    int Answer(const MessageBoxRequest& request)
    {
        asked_.push_back(request);
        lastAnswer_ = request.buttons == MessageButtons::Ok ? IDOK : step_.yes ? IDYES : IDNO;
        return lastAnswer_;
    }

    // Plays `count` steps drawn from `steps`; on a failure, prints the steps
    // so far as a case for replay_data().
    void PlayRandom(RandomSteps& steps, int count, unsigned secretSeed, unsigned playerSeed)
    {
        std::vector<Step> played;
        Verify();
        for (int number = 1; number <= count && !QTest::currentTestFailed(); ++number) {
            const std::optional<Step> step = steps.Next(game_);
            QVERIFY2(step, "no free background on the window");
            played.push_back(*step);
            Play(*step);
            if (QTest::currentTestFailed()) {
                std::fprintf(stderr,
                             "Failed at step %d (%s) of player seed %u. To replay it, add to replay_data():\n"
                             "    QTest::newRow(\"player seed %u, step %d\") << %uu << QStringLiteral(\"%s\");\n",
                             number, qPrintable(TextOf(*step)), playerSeed, playerSeed, number, secretSeed,
                             qPrintable(TextOf(played)));
            }
        }
        EndWindow();
    }

    void PlayScript(const std::vector<Step>& steps)
    {
        Verify();
        for (std::size_t number = 0; number < steps.size() && !QTest::currentTestFailed(); ++number) {
            Play(steps[number]);
            if (QTest::currentTestFailed())
                qWarning("failed at step %zu (%s)", number + 1, qPrintable(TextOf(steps[number])));
        }
        EndWindow();
    }

    const Tally& tally() const { return tally_; }
    int wins() const { return winsSeen_; }
    int tenthMisses() const { return tenthMisses_; }
    int abandoned() const { return abandoned_; }
    int clears() const { return clears_; }

private:
    void Play(const Step& step)
    {
        step_ = step;
        const auto askedBefore = asked_.size();
        Perform(step);
        // Only TRY, next game and the score window have anything to ask.
        const bool asks = step.kind == Step::Kind::Try || step.kind == Step::Kind::NextGame
            || step.kind == Step::Kind::ScoreWindow;
        if (!asks)
            QCOMPARE(asked_.size(), askedBefore);
        if (!QTest::currentTestFailed())
            Verify();
    }

    void EndWindow()
    {
        if (game_.IsOpen())
            game_.EndDialog(IDCANCEL);
    }

    void Perform(const Step& step)
    {
        switch (step.kind) {
        case Step::Kind::Key: Click(step.id); break;
        case Step::Kind::Press: Press(step); break;
        case Step::Kind::Try: Try(); break;
        case Step::Kind::EnterSecret: EnterSecret(); break;
        case Step::Kind::NextGame: NextGame(); break;
        case Step::Kind::ScoreWindow: OpenScoreWindow(step.clear); break;
        }
    }

    void Click(int id) { ::Click(game_, id); }
    void PressAt(QPoint client, Qt::MouseButton button) { ::PressAt(game_, client, button); }

    // A press inside a digit box selects (left) or marks (right) that box
    // alone; one clear of the boxes clears the selection or the mark. The
    // other row of flags stays as it was.
    void Press(const Step& step)
    {
        const QPoint at = step.box ? game_.ItemRect(DigitBoxId(step.box)).center() : step.at;
        QVERIFY2(OnTheSurface(game_, at), "the press is on a button or the list, not on the board");
        const bool left = step.button == Qt::LeftButton;
        const auto untouched = left ? round_.marked : round_.selected;
        PressAt(at, step.button);

        QCOMPARE(left ? round_.marked : round_.selected, untouched);
        if (const std::optional<int> box = BoxUnder(game_, at)) {
            const auto& flags = left ? round_.selected : round_.marked;
            for (int i = 0; i < 4; ++i)
                QCOMPARE(flags[i], i == *box - 1 ? 1 : 0);
        }
    }

    // Selects each box in turn and keys in the secret, so that rounds are won
    // now and then and not only lost.
    void EnterSecret()
    {
        for (int position = 1; position <= 4; ++position) {
            const QPoint centre = game_.ItemRect(DigitBoxId(position)).center();
            PressAt(centre, Qt::LeftButton);
            Click(DigitKeyId(AtPosition(round_.secret, position)));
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
    void OpenScoreWindow(bool clear)
    {
        {
            const NextWindow inScore(
                [this, clear](QWidget&) {
                    QVERIFY(score_.IsOpen());
                    InspectScoreWindow(clear);
                    ::Click(score_, IDOK);
                },
                QStringLiteral("the score window"));
            Click(IDC_SCORE);
        }
        QVERIFY(!score_.IsOpen());
    }

    void InspectScoreWindow(bool clear)
    {
        QCOMPARE(ItemText(score_, IDC_TOTAL), WinsLosses(tally_.wins, tally_.losses));
        QCOMPARE(ItemText(score_, IDC_THIS_RUN), WinsLosses(tally_.wins, tally_.losses));
        if (!clear)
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
                     QString::fromStdString(AtPosition(round_.shown, position)));

        // The run began on an empty record, and clearing clears both halves.
        QCOMPARE(CountersOf(record_),
                 (RecordCounters{tally_.wins, tally_.losses, tally_.wins, tally_.losses, tally_.winTries}));

        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(game_.window()));
    }

    CGameDlg& game_;
    RoundState& round_;
    RecordStore& record_;
    CScoreDlg& score_;
    Step step_;
    std::vector<MessageBoxRequest> asked_;
    int lastAnswer_ = 0;
    Tally tally_;
    int winsSeen_ = 0;
    int tenthMisses_ = 0;
    int abandoned_ = 0;
    int clears_ = 0;
};


// Plays in a game window of its own whose rounds deal from `secretSeed`,
// then checks that the file on disk holds what the window counted.
void PlayAndCheckTheFile(unsigned secretSeed, const std::function<void(Player&)>& play)
{
    // The player answers the message boxes; it outlives the session, which
    // takes its seam away.
    std::optional<Player> player;
    Session session({}, FixedSource(secretSeed));
    AfxGetApp()->SetMessageBoxSeam([&player](const MessageBoxRequest& request) {
        return player->Answer(request);
    });
    session.Play([&] {
        player.emplace(session.game(), session.round(), session.record(), session.score());
        play(*player);
    });
    if (QTest::currentTestFailed())
        return;
    const Tally tally = player->tally();
    QCOMPARE(ReadFileBytes().size(), kRecordSize);
    QCOMPARE(ReadRecordFile(),
             (RecordCounters{tally.wins, tally.losses, tally.wins, tally.losses, tally.winTries}));
}

}  // namespace

class RandomPlayTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void thousandsOfRandomSteps();
    void replay_data();
    void replay();
};

void RandomPlayTest::initTestCase()
{
    AfxGetApp()->Enable3dControlsStatic();  // the game's own look
}

void RandomPlayTest::thousandsOfRandomSteps()
{
    PlayAndCheckTheFile(kSecretSeed, [](Player& player) {
        RandomSteps steps(kPlayerSeed);
        player.PlayRandom(steps, kSteps, kSecretSeed, kPlayerSeed);
        if (QTest::currentTestFailed())
            return;
        qInfo("%d steps: %d rounds won, %d lost on the tenth try, %d abandoned; %d clears", kSteps,
              player.wins(), player.tenthMisses(), player.abandoned(), player.clears());
        // A run that never won, lost, abandoned or cleared would prove little.
        QVERIFY(player.wins() >= 5);
        QVERIFY(player.tenthMisses() >= 5);
        QVERIFY(player.abandoned() >= 5);
        QVERIFY(player.clears() >= 1);
    });
}

// Fixed cases, in the form a failure of the random run prints: the seed of
// the secrets and the steps.
void RandomPlayTest::replay_data()
{
    QTest::addColumn<unsigned>("secretSeed");
    QTest::addColumn<QString>("steps");

    QTest::newRow("the first 70 steps of player seed 65537, where a lost history line showed")
        << 1729u
        << QStringLiteral("secret; try; right 84,127; right 106,131; try; left 63,217; left 122,101; try; try; "
                          "key 4; try; try; key swap; key 4; key 5; key -1; key 2; left 148,94; key +1; "
                          "left 127,98; try; right 55,91; try; next yes; next yes; left 165,121; key 8; try; "
                          "key 6; try; next yes; secret; secret; left 77,90; key +1; key 9; try; key 0; "
                          "left 191,145; left 164,92; left 365,242; left 74,112; try; try; key 2; try; "
                          "right 52,111; key 0; try; key -1; key swap; key 0; key 7; try; try; key 9; "
                          "left 126,116; secret; key +1; left 354,24; key swap; try; try; secret; key 6; try; "
                          "try; key 7; key swap; try");
    QTest::newRow("a win, the record cleared, a fresh round")
        << kSecretSeed << QStringLiteral("secret; try; score clear yes; next no; score");
    QTest::newRow("a round given up after one answer of no")
        << kSecretSeed
        << QStringLiteral("left box 1; key 1; right box 4; key swap; key +1; try; next no; try; next yes");
    QTest::newRow("ten tries of one board, then the keypad after the round")
        << kSecretSeed
        << QStringLiteral("left box 2; key 9; left box 3; key -1; try; try; try; try; try; try; try; try; "
                          "try; try; try; key 5; right 3,3; score clear no");
}

void RandomPlayTest::replay()
{
    QFETCH(unsigned, secretSeed);
    QFETCH(QString, steps);

    std::vector<Step> script;
    for (const QString& text : steps.split(QStringLiteral("; "))) {
        const std::optional<Step> step = StepFromText(text);
        QVERIFY2(step, qPrintable(QStringLiteral("not a step: \"%1\"").arg(text)));
        QCOMPARE(TextOf(*step), text);
        script.push_back(*step);
    }
    PlayAndCheckTheFile(secretSeed, [&script](Player& player) { player.PlayScript(script); });
}

NUMAPP_TEST_MAIN(CWinApp, RandomPlayTest)
#include "random_play_test.moc"
