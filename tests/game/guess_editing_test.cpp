// Selecting, marking, the keypad and the swap on the board.
#include "round_fixture.h"
#include "tests/support/test_main.h"

#include <QTest>

namespace {

// Flags written as four characters, "0100" for position 2.
std::array<std::int32_t, kDigitCount> Flags(const QString& text)
{
    return Digits(text);
}

// Runs clicks written as "S2 M4 S-" (select 2, mark 4, select none).
void Click(RoundState& round, const QString& clicks)
{
    for (const QString& click : clicks.split(' ', Qt::SkipEmptyParts)) {
        const std::optional<int> position =
            click.at(1) == '-' ? std::nullopt : std::optional<int>(click.at(1).digitValue());
        if (click.at(0) == 'S')
            SelectAt(round, position);
        else
            MarkAt(round, position);
    }
}

RoundState RoundWithBoard(const QString& board)
{
    RoundState round = RoundWithSecret("1234");
    round.guess = Digits(board);
    return round;
}

}  // namespace

class GuessEditingTest : public QObject {
    Q_OBJECT

private slots:
    void selectAndMarkHoldOnePosition_data();
    void selectAndMarkHoldOnePosition();
    void keyChangesSelectedDigit_data();
    void keyChangesSelectedDigit();
    void stepsWrapAround_data();
    void stepsWrapAround();
    void keyAfterLossShowsPlayersDigits_data();
    void keyAfterLossShowsPlayersDigits();
    void swap_data();
    void swap();
    void sameDigitTwiceIsRefused();
    void flaggedPosition_data();
    void flaggedPosition();
    void nextPositionWraps_data();
    void nextPositionWraps();
};

void GuessEditingTest::selectAndMarkHoldOnePosition_data()
{
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("marked");

    QTest::newRow("nothing") << "" << "0000" << "0000";
    QTest::newRow("select one") << "S2" << "0100" << "0000";
    QTest::newRow("select moves") << "S2 S4" << "0001" << "0000";
    QTest::newRow("select again") << "S3 S3" << "0010" << "0000";
    QTest::newRow("select none") << "S3 S-" << "0000" << "0000";
    QTest::newRow("mark moves") << "M1 M3" << "0000" << "0010";
    QTest::newRow("mark none") << "M4 M-" << "0000" << "0000";
    QTest::newRow("rows are apart") << "S1 M4 S2" << "0100" << "0001";
    QTest::newRow("same position in both") << "S3 M3" << "0010" << "0010";
    QTest::newRow("clearing one keeps the other") << "S3 M1 M-" << "0010" << "0000";
}

void GuessEditingTest::selectAndMarkHoldOnePosition()
{
    QFETCH(QString, clicks);
    QFETCH(QString, selected);
    QFETCH(QString, marked);

    RoundState round = RoundWithBoard("1234");
    Click(round, clicks);
    QCOMPARE(Text(round.selected), selected);
    QCOMPARE(Text(round.marked), marked);
    QCOMPARE(Text(round.guess), "1234");
}

void GuessEditingTest::keyChangesSelectedDigit_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("after");

    QTest::newRow("digit key") << "0000" << "S2" << 7 << "0700";
    QTest::newRow("zero key") << "1234" << "S4" << 0 << "1230";
    QTest::newRow("nine key") << "1234" << "S1" << 9 << "9234";
    QTest::newRow("plus one") << "1234" << "S3" << kKeyPlusOne << "1244";
    QTest::newRow("minus one") << "1234" << "S1" << kKeyMinusOne << "0234";
    QTest::newRow("plus one on 9") << "1294" << "S3" << kKeyPlusOne << "1204";
    QTest::newRow("minus one on 0") << "0234" << "S1" << kKeyMinusOne << "9234";
    QTest::newRow("only the marked") << "1234" << "M2" << 7 << "1234";
    QTest::newRow("selected, not marked") << "1234" << "S1 M2" << 5 << "5234";
    QTest::newRow("nothing selected") << "1234" << "" << 7 << "1234";
    QTest::newRow("nothing selected, step") << "1234" << "" << kKeyPlusOne << "1234";
    QTest::newRow("unknown code") << "1234" << "S2" << 12 << "1234";
    QTest::newRow("negative code") << "1234" << "S2" << -1 << "1234";
}

void GuessEditingTest::keyChangesSelectedDigit()
{
    QFETCH(QString, board);
    QFETCH(QString, clicks);
    QFETCH(int, code);
    QFETCH(QString, after);

    RoundState round = RoundWithBoard(board);
    Click(round, clicks);
    const auto selected = round.selected;
    const auto marked = round.marked;

    ApplyKey(round, code);
    QCOMPARE(Text(round.guess), after);
    QCOMPARE(Boxes(round.shown), Boxes(after));
    QVERIFY(round.selected == selected);
    QVERIFY(round.marked == marked);
}

void GuessEditingTest::stepsWrapAround_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("digits");

    QTest::newRow("plus one") << kKeyPlusOne << "1234567890";
    QTest::newRow("minus one") << kKeyMinusOne << "9876543210";
}

void GuessEditingTest::stepsWrapAround()
{
    QFETCH(int, code);
    QFETCH(QString, digits);

    RoundState round = RoundWithBoard("5670");
    SelectAt(round, 4);
    for (QChar digit : digits) {
        ApplyKey(round, code);
        QCOMPARE(round.guess[3], digit.digitValue());
        QCOMPARE(QString::fromStdString(round.shown[3]), QString(digit));
    }

    // The stepped digit plays like any other: it scores, and the history
    // line still holds four digits.
    round.secret = {0, 5, 6, 7};
    const TryOutcome outcome = EvaluateTry(round);
    QCOMPARE(outcome.kind, TryOutcome::Kind::Miss);
    QCOMPARE(outcome.hits, 4);
    QCOMPARE(QByteArray::fromStdString(outcome.historyLine), QByteArray("【1】5670   0B 4H"));
}

void GuessEditingTest::keyAfterLossShowsPlayersDigits_data()
{
    QTest::addColumn<int>("code");

    QTest::newRow("digit key") << 3;
    QTest::newRow("plus one") << kKeyPlusOne;
    QTest::newRow("minus one") << kKeyMinusOne;
}

void GuessEditingTest::keyAfterLossShowsPlayersDigits()
{
    QFETCH(int, code);

    RoundState round = RoundWithBoard("5678");
    round.tryCount = 9;
    SelectAt(round, 2);
    QCOMPARE(EvaluateTry(round).kind, TryOutcome::Kind::Lost);
    QCOMPARE(Boxes(round.shown), Boxes("1234"));

    // The counted try cleared the selection, so the key changes no digit.
    ApplyKey(round, code);
    QCOMPARE(Text(round.guess), "5678");
    QCOMPARE(Boxes(round.shown), Boxes("5678"));
}

void GuessEditingTest::swap_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("after");

    QTest::newRow("selected with marked") << "1234" << "1000" << "0010" << "3214";
    QTest::newRow("marked left of selected") << "1234" << "0001" << "0100" << "1432";
    QTest::newRow("no mark: with position 1") << "1234" << "0100" << "0000" << "2134";
    QTest::newRow("no selection: with position 1") << "1234" << "0000" << "0001" << "4231";
    QTest::newRow("neither") << "1234" << "0000" << "0000" << "1234";
    QTest::newRow("same position") << "1234" << "0010" << "0010" << "1234";
    QTest::newRow("highest flags count") << "1234" << "1010" << "0101" << "1243";
}

void GuessEditingTest::swap()
{
    QFETCH(QString, board);
    QFETCH(QString, selected);
    QFETCH(QString, marked);
    QFETCH(QString, after);

    RoundState round = RoundWithBoard(board);
    round.selected = Flags(selected);
    round.marked = Flags(marked);
    round.shown = {"x", "x", "x", "x"};  // stale boxes must be rewritten either way

    SwapDigits(round);
    QCOMPARE(Text(round.guess), after);
    QCOMPARE(Boxes(round.shown), Boxes(after));
    QCOMPARE(Text(round.selected), selected);
    QCOMPARE(Text(round.marked), marked);
}

void GuessEditingTest::sameDigitTwiceIsRefused()
{
    RoundState round = RoundWithBoard("1234");
    Click(round, "S2");
    ApplyKey(round, 7);
    Click(round, "S4");
    ApplyKey(round, 7);
    QCOMPARE(Text(round.guess), "1737");

    const TryOutcome outcome = EvaluateTry(round);
    QCOMPARE(outcome.kind, TryOutcome::Kind::Duplicate);
    QCOMPARE(outcome.first, 2);
    QCOMPARE(outcome.second, 4);
    QCOMPARE(round.tryCount, 0);
}

void GuessEditingTest::flaggedPosition_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("position");  // 0: none

    QTest::newRow("none") << "0000" << 0;
    QTest::newRow("first") << "1000" << 1;
    QTest::newRow("last") << "0001" << 4;
    QTest::newRow("highest of two") << "0110" << 3;
}

void GuessEditingTest::flaggedPosition()
{
    QFETCH(QString, flags);
    QFETCH(int, position);

    const std::optional<int> expected = position ? std::optional<int>(position) : std::nullopt;
    RoundState round = RoundWithBoard("1234");
    round.selected = Flags(flags);
    QCOMPARE(SelectedPosition(round), expected);
    QCOMPARE(MarkedPosition(round), std::nullopt);
    round.marked = Flags(flags);
    round.selected = {};
    QCOMPARE(MarkedPosition(round), expected);
    QCOMPARE(SelectedPosition(round), std::nullopt);
}

void GuessEditingTest::nextPositionWraps_data()
{
    QTest::addColumn<int>("from");  // 0: none
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("next");

    QTest::newRow("none, right") << 0 << 1 << 1;
    QTest::newRow("none, left") << 0 << -1 << 4;
    QTest::newRow("1 right") << 1 << 1 << 2;
    QTest::newRow("3 right") << 3 << 1 << 4;
    QTest::newRow("4 right wraps") << 4 << 1 << 1;
    QTest::newRow("4 left") << 4 << -1 << 3;
    QTest::newRow("2 left") << 2 << -1 << 1;
    QTest::newRow("1 left wraps") << 1 << -1 << 4;
}

void GuessEditingTest::nextPositionWraps()
{
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(int, next);

    QCOMPARE(NextPosition(from ? std::optional<int>(from) : std::nullopt, step), next);
}

NUMAPP_TEST_MAIN(QCoreApplication, GuessEditingTest)
#include "guess_editing_test.moc"
