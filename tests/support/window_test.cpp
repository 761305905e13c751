#include "tests/support/window_test.h"

#include "tests/support/modal_steps.h"

#include <QTest>
#include <QWidget>

QStringList OpenWindowCaptions()
{
    QStringList captions;
    for (const QWidget* window : VisibleWindows()) {
        const QString title = window->windowTitle();
        captions << (title.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : title);
    }
    return captions;
}

void WindowTest::cleanup()
{
    if (const QStringList left = OpenWindowCaptions(); !left.isEmpty()) {
        const QString message = QStringLiteral("windows left open: ") + left.join(QStringLiteral(", "));
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        for (QWidget* window : VisibleWindows())
            window->hide();
    }
    ScratchDirTest::cleanup();
}
