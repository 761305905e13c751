#include "window_test.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace {

QList<QWidget*> OpenWindows()
{
    QList<QWidget*> open;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            open.append(window);
    }
    return open;
}

}  // namespace

QStringList OpenWindowCaptions()
{
    QStringList captions;
    for (const QWidget* window : OpenWindows()) {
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
        for (QWidget* window : OpenWindows())
            window->hide();
    }
    ScratchDirTest::cleanup();
}
