// What one play step costs in the game window, painting included: a TRY that
// misses, a key press, a press that selects a digit box. Each measured block
// ends with the paint the step causes, done synchronously, so the figure is
// the whole cost of the step, not just its handler's. Run offscreen by run.sh.
#include "resources/control_ids.h"
#include "tests/support/game_session.h"
#include "game/round.h"
#include "dialogs/win_app.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The game window, open for the length of `body`, with the secret 9876,
// which the benchmark's boards never match.
class GameWindow {
public:
    GameWindow() : session_({}, Deal({9, 8, 7, 6})) {}

    void Run(const std::function<void()>& body)
    {
        session_.Play([this, &body] {
            // Until the window is exposed, nothing is painted at all.
            if (QTest::qWaitForWindowExposed(session_.window()))
                body();
            else
                QTest::qFail("the game window was never exposed", __FILE__, __LINE__);
        });
    }

    RoundState& round() { return session_.round(); }
    CGameDlg& game() { return session_.game(); }

    void Click(int id) { session_.Click(id); }
    void PressDigitBox(int position) { session_.SelectBox(position); }

    void EnterBoard(const char* digits) { session_.EnterBoard(digits); }

    // Does at once what the event loop would do next: due timers (the
    // history list lays out its new line on one), then one paint pass over
    // everything the step left dirty, and only that.
    void Settle()
    {
        QCoreApplication::processEvents();
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(session_.window(), &paintNow);
    }

private:
    Session session_;
};

}  // namespace

class PlayStepsBench : public QObject {
    Q_OBJECT

private slots:
    void tryMiss();
    void keyPress();
    void selectDigitBox();
};

void PlayStepsBench::tryMiss()
{
    GameWindow window;
    window.Run([&window] {
        window.EnterBoard("1234");
        auto& firstSecretDigit = window.round().secret[0];
        QBENCHMARK {
            // Nine misses fill the history; a tenth would end the round. Going
            // back to the first try keeps every measured TRY an ordinary miss.
            if (window.round().tryCount == 9) {
                window.round().tryCount = 0;
                window.game().ListReset(IDC_HISTORY);
            }
            // 9876 and 1876 against 1234: the result box changes every time,
            // 0B 0H, 1B 0H, as it mostly does in play.
            firstSecretDigit = firstSecretDigit == 9 ? 1 : 9;
            window.Click(IDC_TRY);
            window.Settle();
        }
        QVERIFY(!RoundOver(window.round()));
    });
}

void PlayStepsBench::keyPress()
{
    GameWindow window;
    window.Run([&window] {
        window.PressDigitBox(2);
        int digit = 0;
        QBENCHMARK {
            digit = digit % 9 + 1;
            window.Click(DigitKeyId(digit));
            window.Settle();
        }
        QCOMPARE(window.round().guess[1], digit);
    });
}

void PlayStepsBench::selectDigitBox()
{
    GameWindow window;
    window.Run([&window] {
        int position = 0;
        QBENCHMARK {
            position = position % 4 + 1;
            window.PressDigitBox(position);
            window.Settle();
        }
        QCOMPARE(AtPosition(window.round().selected, position), 1);
    });
}

int main(int argc, char** argv)
{
    CWinApp app(argc, argv);
    app.Enable3dControlsStatic();  // the look the game itself starts with
    // The window opens the record in the current directory.
    QTemporaryDir directory;
    if (!directory.isValid() || !QDir::setCurrent(directory.path()))
        return 1;
    PlayStepsBench bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "play_steps_bench.moc"
