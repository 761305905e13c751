/*
 * Writes the application's desktop entry name as UTF-8 into two properties of an X11 window, and
 * leaves early when X11, the name or the native window is absent.
 */
#include "dialogs/x11_window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>

// Xlib's macros (None, Bool, Status ...) clash with Qt's names: included last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

void SetUtf8Property(Display* display, Window window, const char* name, const QByteArray& value)
{
    const Atom property = XInternAtom(display, name, False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    // Format 8 makes the length a count of bytes, not characters. Replace mode overwrites the old
    // value, so showing a window again adds nothing to it.
    XChangeProperty(display, window, property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.constData()), int(value.size()));
}

}  // namespace

void NameDesktopEntry(QWidget& window)
{
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const QByteArray entry = QGuiApplication::desktopFileName().toUtf8();
    if (!x11 || !x11->display() || entry.isEmpty() || !window.testAttribute(Qt::WA_WState_Created))
        return;
    const Window id = window.winId();
    SetUtf8Property(x11->display(), id, "_KDE_NET_WM_DESKTOP_FILE", entry);
    SetUtf8Property(x11->display(), id, "_GTK_APPLICATION_ID", entry);
}
