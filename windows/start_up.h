// The two things the game cannot run without, checked at start-up with a
// plain message instead of a crash or an unreadable window: a graphical
// display and the Japanese fonts its windows are drawn in.
#pragma once

#include <QStringList>
#include <QtGlobal>

#include <ostream>
#include <string>

// Held while the application object is constructed. When no graphical
// display can be opened the toolkit raises a fatal error and would abort;
// under this guard that becomes one plain line on standard error (see
// NoDisplayLine) and exit status 1. The toolkit's own platform warnings are
// held back meanwhile, since that line says it all. The message output in
// place before is restored when the guard ends.
class DisplayFailureGuard {
public:
    DisplayFailureGuard();
    ~DisplayFailureGuard();
    DisplayFailureGuard(const DisplayFailureGuard&) = delete;
    DisplayFailureGuard& operator=(const DisplayFailureGuard&) = delete;

private:
    QtMessageHandler previous_;
};

// The line printed when no display could be opened, naming the display
// that was tried (from DISPLAY, else WAYLAND_DISPLAY) and the platform asked
// for in QT_QPA_PLATFORM; a null or empty value means unset.
std::string NoDisplayLine(const char* display, const char* waylandDisplay, const char* platform);

// The IPA Gothic families the windows need that this machine lacks.
QStringList MissingJapaneseFonts();

// Tells the player which fonts are missing and which package provides them,
// on standard error and in a message box worded so that it reads without
// those fonts; returns the exit status, 1.
int RefuseWithoutFonts(const QStringList& missing, std::ostream& err);
