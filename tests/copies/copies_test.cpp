// Several real `numapp` processes at once on one NumApp.dat, each on an X
// server of its own so that all of them can be clicked at the same moment
// (one server has one pointer). Each plays whole rounds with xdotool and
// leaves by its Exit button; the file must then hold every round exactly once.
#include "tests/support/game_session.h"
#include "resources/control_ids.h"
#include "windows/game_dlg.h"
#include "windows/manual_dlg.h"
#include "tests/support/modal_steps.h"
#include "tests/support/record_file.h"
#include "game/round.h"
#include "windows/score_dlg.h"
#include "tests/support/test_main.h"
#include "dialogs/win_app.h"
#include "tests/support/window_test.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr int kCopies = 3;
constexpr int kRoundsPerCopy = 6;
constexpr int kTriesPerRound = 10;

// The board every round is played with: four different digits, so every try
// counts. Ten tries of it lose the round, unless it is the secret, which wins
// at the first try and greys TRY for the rest.
constexpr std::array kBoard{1, 2, 3, 4};

constexpr int kStartMs = 20'000;
constexpr int kPlayMs = 60'000;

// Where to click, in the game window's client coordinates.
struct ClickMap {
    QSize client;
    std::array<QPoint, 4> digitBoxes;
    std::array<QPoint, 4> boardKeys;  // the keys of kBoard's digits
    QPoint tryButton;
    QPoint nextGame;
    QPoint exitButton;
    QPoint background;  // bare window surface: a press there only clears the selection
};

// The window's geometry comes from its template and the dialog font at a
// fixed resolution, so laying it out here, offscreen, gives the pixels the
// real process shows on the X server. The test checks that the sizes agree.
ClickMap MeasureGameWindow()
{
    Session session;
    ClickMap map;
    session.Play([&] {
        CGameDlg& game = session.game();
        const auto centre = [&game](int id) { return game.ItemRect(id).center(); };
        map.client = game.window()->size();
        for (int i = 0; i < 4; ++i) {
            map.digitBoxes[i] = centre(DigitBoxId(i + 1));
            map.boardKeys[i] = centre(DigitKeyId(kBoard[i]));
        }
        map.tryButton = centre(IDC_TRY);
        map.nextGame = centre(IDC_NEXT_GAME);
        map.exitButton = centre(IDOK);
        // Halfway between the window's left edge and key "１".
        const QRect keyOne = game.ItemRect(IDC_KEY1);
        map.background = {keyOne.left() / 2, keyOne.center().y()};
    });
    return map;
}

// A child process that is ended, politely first, whatever way the test ends.
class Child {
public:
    Child() = default;
    ~Child()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    QProcess& process() { return process_; }

private:
    QProcess process_;
};

// Xvfb on a display number it chooses itself and writes to its stdout.
class XServer {
public:
    bool Start()
    {
        QProcess& process = server_.process();
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        QByteArray output;
        QDeadlineTimer deadline(kStartMs);
        while (!output.contains('\n') && process.waitForReadyRead(int(deadline.remainingTime())))
            output += process.readAllStandardOutput();
        bool number = false;
        output.trimmed().toInt(&number);
        if (!number)
            return false;
        display_ = QStringLiteral(":") + QString::fromLatin1(output.trimmed());
        return true;
    }

    const QString& display() const { return display_; }

private:
    Child server_;
    QString display_;
};

QProcessEnvironment EnvironmentFor(const QString& display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the tests run offscreen
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

// Runs xdotool to its end on one display and returns its stdout, or a null
// array when it failed or took too long.
QByteArray RunXdotool(const QString& display, const QStringList& arguments, int timeoutMs)
{
    Child xdotool;
    QProcess& process = xdotool.process();
    process.setProcessEnvironment(EnvironmentFor(display));
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// One running copy of the game on its own X server.
class GameCopy {
public:
    bool Start(const QString& directory)
    {
        if (!server_.Start())
            return false;
        QProcess& process = game_.process();
        process.setWorkingDirectory(directory);
        process.setProcessEnvironment(EnvironmentFor(server_.display()));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(NUMAPP_PATH), {});
        return process.waitForStarted(kStartMs);
    }

    // Waits for the window to be shown; its id, or empty.
    QString FindWindow()
    {
        const QByteArray found = RunXdotool(
            server_.display(),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--pid"), QString::number(game_.process().processId())},
            kStartMs);
        window_ = QString::fromLatin1(found.split('\n').value(0).trimmed());
        return window_;
    }

    QSize WindowSize() const
    {
        const QByteArray shell = RunXdotool(
            server_.display(), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window_},
            kStartMs);
        QSize size;
        for (const QByteArray& line : shell.split('\n')) {
            if (line.startsWith("WIDTH="))
                size.setWidth(line.mid(6).toInt());
            if (line.startsWith("HEIGHT="))
                size.setHeight(line.mid(7).toInt());
        }
        return size;
    }

    // The xdotool script that plays the rounds and leaves by Exit.
    QStringList Script(const ClickMap& map, int rounds) const
    {
        QStringList script;
        // Consecutive clicks never land on the same spot, so none of them
        // pairs up with the one before into a double click.
        const auto click = [&](QPoint point) {
            script << QStringLiteral("mousemove") << QStringLiteral("--window") << window_
                   << QString::number(point.x()) << QString::number(point.y()) << QStringLiteral("click")
                   << QStringLiteral("--delay") << QStringLiteral("1") << QStringLiteral("1");
        };
        for (int round = 0; round < rounds; ++round) {
            for (int i = 0; i < 4; ++i) {
                click(map.digitBoxes[i]);
                click(map.boardKeys[i]);
            }
            for (int attempt = 0; attempt < kTriesPerRound; ++attempt) {
                click(map.tryButton);
                click(map.background);
            }
            click(map.nextGame);  // the round is over: no question is asked
        }
        click(map.exitButton);  // a fresh round: the window closes at once
        return script;
    }

    const QString& display() const { return server_.display(); }
    QProcess& process() { return game_.process(); }

private:
    XServer server_;  // declared first: the game ends before its X server
    Child game_;
    QString window_;
};

}  // namespace

class CopiesTest : public WindowTest {
    Q_OBJECT

private slots:
    void copiesCountIntoOneRecord();
};

void CopiesTest::copiesCountIntoOneRecord()
{
    const ClickMap map = MeasureGameWindow();
    QVERIFY(!map.client.isEmpty());

    // The copies share a record of their own, apart from the measured one.
    QVERIFY(QDir().mkdir(QStringLiteral("shared")));
    const QString shared = QDir(scratchPath()).filePath(QStringLiteral("shared"));
    std::vector<std::unique_ptr<GameCopy>> copies;
    for (int i = 0; i < kCopies; ++i) {
        copies.push_back(std::make_unique<GameCopy>());
        QVERIFY2(copies.back()->Start(shared), "cannot start Xvfb or numapp");
    }
    // Every copy is up (and has begun its run) before any of them plays.
    for (auto& copy : copies) {
        QVERIFY2(!copy->FindWindow().isEmpty(), "the game window did not appear");
        QCOMPARE(copy->WindowSize(), map.client);
    }

    std::vector<std::unique_ptr<Child>> players;
    for (auto& copy : copies) {
        players.push_back(std::make_unique<Child>());
        QProcess& player = players.back()->process();
        player.setProcessEnvironment(EnvironmentFor(copy->display()));
        player.start(QStringLiteral("xdotool"), copy->Script(map, kRoundsPerCopy));
    }
    for (auto& player : players) {
        QVERIFY2(player->process().waitForFinished(kPlayMs), "xdotool did not finish");
        QCOMPARE(player->process().exitCode(), 0);
    }
    // Each copy ends by its own Exit button, after every click before it.
    for (auto& copy : copies) {
        QVERIFY2(copy->process().waitForFinished(kPlayMs), "a copy did not leave by Exit");
        QCOMPARE(copy->process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->process().exitCode(), 0);
    }

    const QByteArray bytes = ReadFileBytes("shared/NumApp.dat");
    QCOMPARE(bytes.size(), kRecordSize);
    const RecordCounters record = DecodeRecord(bytes);

    // Every round ends once, won at its first try or lost at its tenth.
    constexpr int kRounds = kCopies * kRoundsPerCopy;
    qInfo("%d rounds: %d won, %d lost", kRounds, record.totalWins, record.totalLosses);
    QCOMPARE(record.totalWins + record.totalLosses, kRounds);
    QCOMPARE(record.winTrySum, record.totalWins);
    // All copies began their run before the first round ended.
    QCOMPARE(record.runWins, record.totalWins);
    QCOMPARE(record.runLosses, record.totalLosses);
}

NUMAPP_TEST_MAIN(CWinApp, CopiesTest, "Xvfb", "xdotool")
#include "copies_test.moc"
