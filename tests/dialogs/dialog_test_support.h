// Shared by the dialog layer's tests: running a modal window with a script,
// and a main() whose application object is a CWinApp.
#pragma once

#include "dialog.h"
#include "win_app.h"

#include <QTest>
#include <QTimer>

#include <functional>

// What a window that a script forgot to end returns.
inline constexpr int kLeftOpen = 99;

// Runs dialog modally and acts inside its loop once it has opened; whatever
// the script does or fails, the window is ended so no test can hang.
inline int RunModal(CDialog& dialog, const std::function<void()>& script)
{
    QTimer::singleShot(0, [&dialog, script] {
        script();
        if (dialog.IsOpen())
            dialog.EndDialog(kLeftOpen);
    });
    return dialog.DoModal();
}

// Acts inside the next modal loop (a nested window, a menu, a message box).
inline void WhenNextLoopRuns(const std::function<void()>& action)
{
    QTimer::singleShot(0, action);
}

#define NUMAPP_DIALOG_TEST_MAIN(TestObject)            \
    int main(int argc, char** argv)                    \
    {                                                  \
        CWinApp app(argc, argv);                       \
        TestObject test;                               \
        return QTest::qExec(&test, argc, argv);        \
    }
