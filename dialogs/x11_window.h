// What X11 desktops read from a window to tie it to the application's menu
// entry.
#pragma once

class QWidget;

// On X11, names the application's desktop entry (its file name without
// ".desktop", QGuiApplication::desktopFileName) on the window, as KWin
// (_KDE_NET_WM_DESKTOP_FILE) and GNOME Shell (_GTK_APPLICATION_ID) look for
// it; the window class alone they do not always match. Call from the
// window's showEvent: both read it when the window maps, which follows, and
// the native window exists by then (asking for it earlier would give every
// control a native window of its own). Nothing on other platforms or
// without a desktop entry name.
void NameDesktopEntry(QWidget& window);
