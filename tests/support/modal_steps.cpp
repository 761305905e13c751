#include "tests/support/modal_steps.h"

#include "dialogs/dialog.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace {

// The window on top: an open popup menu, else the active modal window.
QWidget* WindowOnTop()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

void CloseIfOpen(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->done(kLeftOpen);
    else
        window->close();
}

QList<QPointer<QWidget>> WindowsOpenNow()
{
    QList<QPointer<QWidget>> open;
    for (QWidget* window : VisibleWindows())
        open.append(window);
    return open;
}

// The window on top when it is none of `before`.
QWidget* NewWindowOnTop(const QList<QPointer<QWidget>>& before)
{
    QWidget* window = WindowOnTop();
    if (!window || !window->isVisible())
        return nullptr;
    for (const QPointer<QWidget>& open : before) {
        if (open.data() == window)
            return nullptr;
    }
    return window;
}

}  // namespace

QList<QWidget*> VisibleWindows()
{
    QList<QWidget*> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            open.append(window);
    }
    return open;
}

NextWindow::NextWindow(WindowStep step, QString what, std::chrono::milliseconds patience)
    : step_(std::move(step)), what_(std::move(what)), openBefore_(WindowsOpenNow()), deadline_(patience)
{
    poll_.setInterval(0);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start();
}

NextWindow::~NextWindow()
{
    poll_.stop();
    if (!ran_ && !gaveUp_ && !QTest::currentTestFailed())
        QTest::qFail(qPrintable(what_ + QStringLiteral(" did not open")), __FILE__, __LINE__);
}

void NextWindow::Poll()
{
    if (QWidget* window = NewWindowOnTop(openBefore_)) {
        poll_.stop();
        ran_ = true;
        const QPointer<QWidget> guard(window);
        step_(*window);
        CloseIfOpen(guard.data());
        return;
    }
    if (deadline_.hasExpired()) {
        poll_.stop();
        gaveUp_ = true;
        QTest::qFail(qPrintable(what_ + QStringLiteral(" did not open in time")), __FILE__, __LINE__);
    }
}

void WithoutNewWindow(const std::function<void()>& action, const QString& what)
{
    const QList<QPointer<QWidget>> before = WindowsOpenNow();
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* window = NewWindowOnTop(before)) {
            QTest::qFail(qPrintable(what + QStringLiteral(" opened \"%1\"").arg(window->windowTitle())),
                         __FILE__, __LINE__);
            CloseIfOpen(window);
        }
    });
    poll.start();
    action();
}

int RunModal(CDialog& dialog, const std::function<void()>& step)
{
    const NextWindow inside(
        [&](QWidget& window) {
            QVERIFY2(&window == dialog.window(), "another window opened first");
            step();
            if (dialog.IsOpen())
                dialog.EndDialog(kLeftOpen);
        },
        QStringLiteral("the window DoModal opens"));
    return dialog.DoModal();
}
