// What one play step costs in the game window, painting included: a TRY that
// misses, a key press, a press that selects a digit box. Each measured block
// ends with the paint the step causes, done synchronously, so the figure is
// the whole cost of the step, not just its handler's. Run offscreen by run.sh.
#include "resources/control_ids.h"
#include "windows/game_dlg.h"
#include "windows/manual_dlg.h"
#include "record/record_store.h"
#include "game/round.h"
#include "windows/score_dlg.h"
#include "dialogs/win_app.h"

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// A value of d × 3277 draws the digit d: the secret is 9876, which the
// benchmark's boards never match.
RandomSource SecretNineEightSevenSix()
{
    return [next = 0]() mutable {
        constexpr int kDigits[] = {9, 8, 7, 6};
        return static_cast<std::int32_t>(kDigits[next++ % 4] * 3277);
    };
}

// The game window, open for the length of `body`.
class GameWindow {
public:
    GameWindow() : round_(SecretNineEightSevenSix()), game_(round_, record_, score_, manual_) {}

    void Run(const std::function<void()>& body)
    {
        QTimer::singleShot(0, [this, &body] {
            // Until the window is exposed, nothing is painted at all.
            if (QTest::qWaitForWindowExposed(game_.window()))
                body();
            else
                QTest::qFail("the game window was never exposed", __FILE__, __LINE__);
            game_.EndDialog(IDCANCEL);
        });
        game_.DoModal();
    }

    RoundState& round() { return round_; }
    CGameDlg& game() { return game_; }

    void Click(int id) { QTest::mouseClick(game_.GetDlgItem(id), Qt::LeftButton); }

    // A press where the player points, delivered to the widget under it.
    void PressDigitBox(int position)
    {
        QWidget* surface = game_.window();
        const QPoint client = game_.ItemRect(DigitBoxId(position)).center();
        QWidget* target = surface->childAt(client);
        if (!target)
            target = surface;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(surface, client));
    }

    void EnterBoard(const int (&digits)[4])
    {
        for (int position = 1; position <= 4; ++position) {
            PressDigitBox(position);
            Click(DigitKeyId(digits[position - 1]));
        }
    }

    // Does at once what the event loop would do next: due timers (the
    // history list lays out its new line on one), then one paint pass over
    // everything the step left dirty, and only that.
    void Settle()
    {
        QCoreApplication::processEvents();
        QEvent paintNow(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(game_.window(), &paintNow);
    }

private:
    RoundState round_;
    RecordStore record_;
    CScoreDlg score_{record_};
    CManualDlg manual_;
    CGameDlg game_;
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
        window.EnterBoard({1, 2, 3, 4});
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
