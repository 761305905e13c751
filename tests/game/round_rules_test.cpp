// Drawing the secret, judging a try and the life of a round.
#include "round_fixture.h"
#include "tests/support/test_main.h"

#include <QSet>
#include <QTest>

namespace {

// Sets up a round as if `triesMade` counted tries had already happened.
RoundState RoundAtTry(const QString& secret, int triesMade, const QString& board)
{
    RoundState round = RoundWithSecret(secret);
    round.tryCount = triesMade;
    round.guess = Digits(board);
    return round;
}

void SetAllFlags(RoundState& round)
{
    round.selected.fill(1);
    round.marked.fill(1);
}

bool AllFlagsClear(const RoundState& round)
{
    for (int i = 0; i < kDigitCount; ++i) {
        if (round.selected[i] != 0 || round.marked[i] != 0)
            return false;
    }
    return true;
}

bool AllDifferentDigits(const std::array<std::int32_t, kDigitCount>& secret)
{
    QSet<std::int32_t> seen;
    for (std::int32_t digit : secret) {
        if (digit < 0 || digit > 9)
            return false;
        seen.insert(digit);
    }
    return seen.size() == kDigitCount;
}

}  // namespace

class RoundRulesTest : public QObject {
    Q_OBJECT

private slots:
    void drawTurnsValuesIntoDifferentDigits_data();
    void drawTurnsValuesIntoDifferentDigits();
    void seededSecretsAreValidAndVary();
    void startRoundResetsEverything();

    void duplicateCountsNothing_data();
    void duplicateCountsNothing();
    void missIsScored_data();
    void missIsScored();
    void historyLineBytes_data();
    void historyLineBytes();
    void winOnAnyTry_data();
    void winOnAnyTry();
    void tenthMissLoses_data();
    void tenthMissLoses();
    void sameBoardCountsEachTime();
};

void RoundRulesTest::drawTurnsValuesIntoDifferentDigits_data()
{
    QTest::addColumn<std::vector<std::int32_t>>("values");
    QTest::addColumn<QString>("secret");

    QTest::newRow("no repeats") << std::vector<std::int32_t>{3277, 6554, 9831, 13108} << "1234";
    QTest::newRow("range edges") << std::vector<std::int32_t>{0, 32767, 3276, 3277, 16384} << "0915";
    QTest::newRow("digit boundaries")
        << std::vector<std::int32_t>{29491, 29492, 26214, 26215, 6553} << "8971";
    QTest::newRow("repeats drawn again")
        << std::vector<std::int32_t>{3277, 3277, 3277, 6554, 6554, 9831, 9831, 9831, 13108} << "1234";
    QTest::newRow("repeat of an older position")
        << std::vector<std::int32_t>{22939, 0, 22939, 0, 29493, 0, 22939, 9831} << "7093";
}

void RoundRulesTest::drawTurnsValuesIntoDifferentDigits()
{
    QFETCH(std::vector<std::int32_t>, values);
    QFETCH(QString, secret);

    RoundState round(RawValues(values));
    DrawSecret(round);
    QCOMPARE(Text(round.secret), secret);
}

void RoundRulesTest::seededSecretsAreValidAndVary()
{
    const RandomSource source = SeededRandom();
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t value = source();
        QVERIFY2(value >= 0 && value <= 32767, qPrintable(QString::number(value)));
    }

    // One state dealt many rounds, as the application does.
    RoundState round;
    QSet<QString> secrets;
    QSet<std::int32_t> digitsSeen;
    for (int i = 0; i < 200; ++i) {
        StartRound(round);
        QVERIFY2(AllDifferentDigits(round.secret), qPrintable(Text(round.secret)));
        secrets.insert(Text(round.secret));
        for (std::int32_t digit : round.secret)
            digitsSeen.insert(digit);
    }
    // 5040 possible secrets: 200 rounds dealing only a few of them, or
    // leaving a digit out entirely, would mean the draw is broken.
    QVERIFY2(secrets.size() > 100, qPrintable(QString::number(secrets.size())));
    QCOMPARE(digitsSeen.size(), 10);

    // Rounds started back to back must not share their secret.
    RoundState first;
    StartRound(first);
    bool anotherSecret = false;
    for (int i = 0; i < 20 && !anotherSecret; ++i) {
        RoundState next;
        StartRound(next);
        anotherSecret = next.secret != first.secret;
    }
    QVERIFY(anotherSecret);
}

void RoundRulesTest::startRoundResetsEverything()
{
    RoundState round(DealDigits("12345678"));
    StartRound(round);
    QCOMPARE(Text(round.secret), "1234");

    round.guess = Digits("5678");
    round.tryCount = 9;
    SetAllFlags(round);
    QCOMPARE(EvaluateTry(round).kind, TryOutcome::Kind::Lost);
    SetAllFlags(round);

    StartRound(round);
    QCOMPARE(round.tryCount, 0);
    QCOMPARE(Text(round.guess), "0000");
    QCOMPARE(Boxes(round.shown), Boxes("0000"));
    QVERIFY(AllFlagsClear(round));
    QCOMPARE(Text(round.secret), "5678");
    QVERIFY(!RoundInPlay(round));
    QVERIFY(!RoundOver(round));
}

void RoundRulesTest::duplicateCountsNothing_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<int>("triesMade");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("warning");

    QTest::newRow("untouched board") << "0000" << 0 << 1 << 2 << "1桁目と2桁目が同じ数字です。";
    QTest::newRow("two pairs") << "1212" << 3 << 1 << 3 << "1桁目と3桁目が同じ数字です。";
    QTest::newRow("pair at the right") << "1232" << 5 << 2 << 4 << "2桁目と4桁目が同じ数字です。";
    QTest::newRow("outer pair") << "7127" << 9 << 1 << 4 << "1桁目と4桁目が同じ数字です。";
    QTest::newRow("later pair found first") << "5667" << 1 << 2 << 3 << "2桁目と3桁目が同じ数字です。";
}

void RoundRulesTest::duplicateCountsNothing()
{
    QFETCH(QString, board);
    QFETCH(int, triesMade);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, warning);

    RoundState round = RoundAtTry("1234", triesMade, board);
    round.selected = {0, 1, 0, 0};
    round.marked = {0, 0, 1, 1};
    const RoundState before = round;

    const TryOutcome outcome = EvaluateTry(round);
    QCOMPARE(outcome.kind, TryOutcome::Kind::Duplicate);
    QCOMPARE(outcome.first, first);
    QCOMPARE(outcome.second, second);
    QCOMPARE(QByteArray::fromStdString(outcome.text), warning.toUtf8());
    QVERIFY(outcome.historyLine.empty());

    QCOMPARE(round.tryCount, before.tryCount);
    QVERIFY(round.guess == before.guess);
    QVERIFY(round.shown == before.shown);
    QVERIFY(round.selected == before.selected);
    QVERIFY(round.marked == before.marked);
}

void RoundRulesTest::missIsScored_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("board");
    QTest::addColumn<int>("bulls");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QString>("result");

    QTest::newRow("two and two") << "1234" << "1243" << 2 << 2 << "2B 2H";
    QTest::newRow("nothing") << "1234" << "5678" << 0 << 0 << "0B 0H";
    QTest::newRow("all reversed") << "1234" << "4321" << 0 << 4 << "0B 4H";
    QTest::newRow("three bulls") << "1234" << "1235" << 3 << 0 << "3B 0H";
    QTest::newRow("shifted") << "1234" << "2345" << 0 << 3 << "0B 3H";
    QTest::newRow("one of each") << "1234" << "0219" << 1 << 1 << "1B 1H";
    QTest::newRow("zero in the secret") << "9076" << "0967" << 0 << 4 << "0B 4H";
    QTest::newRow("zero as a bull") << "9076" << "8013" << 1 << 0 << "1B 0H";
}

void RoundRulesTest::missIsScored()
{
    QFETCH(QString, secret);
    QFETCH(QString, board);
    QFETCH(int, bulls);
    QFETCH(int, hits);
    QFETCH(QString, result);

    RoundState round = RoundAtTry(secret, 0, board);
    SetAllFlags(round);

    const TryOutcome outcome = EvaluateTry(round);
    QCOMPARE(outcome.kind, TryOutcome::Kind::Miss);
    QCOMPARE(outcome.bulls, bulls);
    QCOMPARE(outcome.hits, hits);
    QCOMPARE(QString::fromStdString(outcome.text), result);
    QCOMPARE(round.tryCount, 1);
    QVERIFY(RoundInPlay(round));
    QVERIFY(!RoundOver(round));
    QVERIFY(AllFlagsClear(round));
    QCOMPARE(Boxes(round.shown), Boxes("0000"));  // a miss leaves the boxes to the editing
}

void RoundRulesTest::historyLineBytes_data()
{
    QTest::addColumn<int>("triesMade");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("board");
    QTest::addColumn<QByteArray>("line");

    // 【 is E3 80 90, 】 is E3 80 91; then the digits, three spaces, the result.
    QTest::newRow("first try")
        << 0 << "1234" << "5678"
        << QByteArray::fromHex("e38090" "31" "e38091" "35363738" "202020" "3042203048");
    QTest::newRow("third try") << 2 << "5012" << "5170" << QByteArray("【3】5170   1B 2H");
    QTest::newRow("leading zero") << 5 << "1234" << "0123" << QByteArray("【6】0123   0B 3H");
    QTest::newRow("ninth try") << 8 << "9876" << "9867" << QByteArray("【9】9867   2B 2H");
}

void RoundRulesTest::historyLineBytes()
{
    QFETCH(int, triesMade);
    QFETCH(QString, secret);
    QFETCH(QString, board);
    QFETCH(QByteArray, line);

    RoundState round = RoundAtTry(secret, triesMade, board);
    const TryOutcome outcome = EvaluateTry(round);
    QCOMPARE(outcome.kind, TryOutcome::Kind::Miss);
    QCOMPARE(QByteArray::fromStdString(outcome.historyLine), line);
}

void RoundRulesTest::winOnAnyTry_data()
{
    QTest::addColumn<int>("triesMade");

    QTest::newRow("first try") << 0;
    QTest::newRow("fifth try") << 4;
    QTest::newRow("tenth try") << 9;
}

void RoundRulesTest::winOnAnyTry()
{
    QFETCH(int, triesMade);

    RoundState round = RoundAtTry("3907", triesMade, "3907");
    SetAllFlags(round);

    const TryOutcome outcome = EvaluateTry(round);
    QCOMPARE(outcome.kind, TryOutcome::Kind::Won);
    QCOMPARE(QByteArray::fromStdString(outcome.text), QByteArray("大当り"));
    QCOMPARE(outcome.bulls, 4);
    QCOMPARE(outcome.triesUsed, triesMade + 1);
    QVERIFY(outcome.historyLine.empty());
    QCOMPARE(round.tryCount, kMaxTries);
    QVERIFY(RoundOver(round));
    QVERIFY(!RoundInPlay(round));
    QVERIFY(AllFlagsClear(round));
    QCOMPARE(Boxes(round.shown), Boxes("0000"));
}

void RoundRulesTest::tenthMissLoses_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("board");

    QTest::newRow("nothing right") << "1234" << "5678";
    QTest::newRow("three bulls") << "1234" << "1230";
    QTest::newRow("all digits misplaced") << "0918" << "9081";
}

void RoundRulesTest::tenthMissLoses()
{
    QFETCH(QString, secret);
    QFETCH(QString, board);

    RoundState round = RoundAtTry(secret, 9, board);
    SetAllFlags(round);

    const TryOutcome outcome = EvaluateTry(round);
    QCOMPARE(outcome.kind, TryOutcome::Kind::Lost);
    QCOMPARE(QByteArray::fromStdString(outcome.text), QByteArray("ブー！"));
    QVERIFY(outcome.historyLine.empty());
    QCOMPARE(round.tryCount, kMaxTries);
    QVERIFY(RoundOver(round));
    QVERIFY(!RoundInPlay(round));
    QVERIFY(AllFlagsClear(round));
    QCOMPARE(Boxes(round.shown), Boxes(secret));
    QCOMPARE(Text(round.guess), board);
}

void RoundRulesTest::sameBoardCountsEachTime()
{
    RoundState round = RoundAtTry("1234", 0, "1243");
    for (int attempt = 1; attempt < kMaxTries; ++attempt) {
        const TryOutcome outcome = EvaluateTry(round);
        QCOMPARE(outcome.kind, TryOutcome::Kind::Miss);
        QCOMPARE(round.tryCount, attempt);
        QCOMPARE(QString::fromStdString(outcome.historyLine),
                 QString("【%1】1243   2B 2H").arg(attempt));
    }
    QCOMPARE(EvaluateTry(round).kind, TryOutcome::Kind::Lost);
}

NUMAPP_TEST_MAIN(QCoreApplication, RoundRulesTest)
#include "round_rules_test.moc"
