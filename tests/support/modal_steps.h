// Driving modal windows from a test. Opening a modal window (DoModal, a
// message box, the window menu) blocks in a loop of its own, so whatever a
// test does inside that window is queued beforehand as a step that runs once
// the window is up. A step that opens a nested window queues the nested
// window's step the same way before the press that opens it.
#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class CDialog;

// The top-level windows on screen now.
QList<QWidget*> VisibleWindows();

// What a window returns when its step left it open and the driver ended it.
inline constexpr int kLeftOpen = 99;

using WindowStep = std::function<void(QWidget& window)>;

// Runs a step inside the next window that opens: the first modal window or
// popup menu on top that was not open when this object was made. The step
// runs once, from that window's own loop. Whatever it leaves of that window
// open is closed after it (a dialog ends with kLeftOpen), so a failed check
// cannot leave a loop running. The test fails when no such window opens
// within the patience, or by the time this object goes.
class NextWindow {
public:
    explicit NextWindow(WindowStep step, QString what = QStringLiteral("the next window"),
                        std::chrono::milliseconds patience = std::chrono::seconds(10));
    ~NextWindow();
    NextWindow(const NextWindow&) = delete;
    NextWindow& operator=(const NextWindow&) = delete;

    bool ran() const { return ran_; }

private:
    void Poll();

    WindowStep step_;
    QString what_;
    QList<QPointer<QWidget>> openBefore_;
    QDeadlineTimer deadline_;
    QTimer poll_;
    bool ran_ = false;
    bool gaveUp_ = false;
};

// Runs `action`, which must open no window: one that opens all the same fails
// the test and is closed at once, so the action returns.
void WithoutNewWindow(const std::function<void()>& action, const QString& what);

// Opens `dialog` modally and runs `step` inside it; a dialog the step leaves
// open is ended with kLeftOpen. Returns what DoModal returned.
int RunModal(CDialog& dialog, const std::function<void()>& step);
