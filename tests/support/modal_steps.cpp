#include "modal_steps.h"

#include "dialog.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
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

}  // namespace

NextWindow::NextWindow(WindowStep step, QString what, std::chrono::milliseconds patience)
    : step_(std::move(step)), what_(std::move(what)), deadline_(patience)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            openBefore_.append(window);
    }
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

bool NextWindow::WasOpenBefore(const QWidget* window) const
{
    for (const QPointer<QWidget>& open : openBefore_) {
        if (open.data() == window)
            return true;
    }
    return false;
}

void NextWindow::Poll()
{
    QWidget* window = WindowOnTop();
    if (window && window->isVisible() && !WasOpenBefore(window)) {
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

int RunModal(CDialog& dialog, const std::function<void()>& step)
{
    return RunModalWith(dialog, [&dialog] { return dialog.DoModal(); }, step);
}

int RunModalWith(CDialog& dialog, const std::function<int()>& open, const std::function<void()>& step)
{
    const NextWindow inside(
        [&](QWidget& window) {
            QVERIFY2(&window == dialog.window(), "another window opened first");
            step();
            if (dialog.IsOpen())
                dialog.EndDialog(kLeftOpen);
        },
        QStringLiteral("the window of template %1").arg(dialog.templateId()));
    return open();
}
