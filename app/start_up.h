// The two things the game cannot run without, checked at start-up with a
// plain message instead of a crash or an unreadable window: a graphical
// display and the Japanese fonts its windows are drawn in.
#pragma once

#include <QList>
#include <QSize>
#include <QStringList>
#include <QtGlobal>

#include <ostream>
#include <string>
#include <string_view>
#include <thread>

// Whether a Wayland compositor answers where libwayland would look for one:
// the descriptor in WAYLAND_SOCKET when that is set, else the socket
// WAYLAND_DISPLAY names, an absolute path or a name in XDG_RUNTIME_DIR
// (wayland-0 when unset). Null means unset.
bool WaylandCompositorAnswers(const char* socketFd, const char* waylandDisplay, const char* runtimeDir);

// Whether a Qt platform name (as in QT_QPA_PLATFORM or platformName()) is
// one of Qt's Wayland platforms: "wayland", "wayland-egl" and the like.
bool IsWaylandPlatform(std::string_view platform);

// Which Qt platforms the toolkit is to try. When no Wayland compositor
// answers, the Wayland platforms are left out, so that libwayland is never
// asked and cannot write its own complaints on standard error: Qt would
// have gone on to the others anyway.
struct PlatformChoice {
    bool displayPossible = true;  // false: every platform asked for needs Wayland
    std::string platforms;        // for -platform; empty leaves the choice to Qt
};

// `asked` is QT_QPA_PLATFORM, a list separated by ';'; `desktop` is
// XDG_CURRENT_DESKTOP, a list separated by ':'; `x11Display` is DISPLAY. Null
// or empty means unset.
//
// On GNOME's Wayland session the game takes X11 (XWayland) unless a platform
// is asked for: there Qt's Wayland plugin draws its own title bar, with
// minimise and maximise whatever the window asks, and mutter does not place
// its dialogs over their window; as an X11 client the game gets mutter's own
// title bar with the buttons it asks for and its boxes centred.
PlatformChoice ChoosePlatforms(const char* asked, bool waylandAnswers, const char* desktop = nullptr,
                               const char* x11Display = nullptr);

// Whether a desktop list such as XDG_CURRENT_DESKTOP ("ubuntu:GNOME") names
// GNOME.
bool IsGnomeDesktop(std::string_view desktops);

// The argument list the toolkit is given: the program's name and, when a
// choice was made, "-platform" and the platforms. Nothing from the command
// line reaches the toolkit. It must outlive the application object, which
// keeps references.
class ToolkitArguments {
public:
    ToolkitArguments(char* program, const PlatformChoice& choice);
    ToolkitArguments(const ToolkitArguments&) = delete;
    ToolkitArguments& operator=(const ToolkitArguments&) = delete;

    int& argc() { return argc_; }
    char** argv() { return argv_; }

private:
    std::string platformOption_ = "-platform";
    std::string platforms_;
    int argc_ = 1;
    char* argv_[4] = {};
};

// Whether a message of the toolkit's is one of the notices it prints at an
// ordinary start about a default it then takes itself: XDG_RUNTIME_DIR unset
// (it uses a private folder in /tmp instead) and, in newer versions, a locale
// that is not UTF-8 (it switches the character set to UTF-8). Such notices
// tell the player nothing to act on; every other message is kept.
bool IsToolkitDefaultNotice(const QString& message);

// Writes the toolkit's messages to standard error as it would, less its
// default notices (IsToolkitDefaultNotice). Installed for the whole run.
void GameMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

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

// Prints NoDisplayLine for this process's environment on `err` and returns
// the exit status, 1.
int RefuseWithoutDisplay(std::ostream& err);

// Reads the font configuration (fontconfig's configuration files and font
// cache, a third of the instructions of a start) on a thread of its own,
// begun before the application object is made: connecting to the display
// mostly waits for the display server and the session bus, and the reading
// fits into that wait instead of following it. The toolkit then finds the
// configuration read. Wait() before the first use of a font.
class FontConfigurationReader {
public:
    FontConfigurationReader();
    void Wait();

private:
    std::jthread thread_;
};

// The IPA Gothic families the windows need that this machine lacks.
QStringList MissingJapaneseFonts();

// Tells the player which fonts are missing and which package provides them,
// on standard error and in a message box worded so that it reads without
// those fonts; returns the exit status, 1.
int RefuseWithoutFonts(const QStringList& missing, std::ostream& err);

// Display settings that would leave the game with no window anyone can
// see, each refused at start with one line on standard error and status 1
// instead of a window that never shows, a process that never ends or a
// window of gigabytes. Each returns that line, or an empty string when the
// setting is fine.
//
// Before the application object: QT_SCALE_FACTOR (`scaleFactor`, null when
// unset) must be a number above 0, written whole.
std::string ScaleFactorProblem(const char* scaleFactor);
// Before the application object: the platform the toolkit will take first
// (the first of `platforms`, as chosen for -platform) must show windows; the
// minimal one shows none.
std::string PlatformProblem(std::string_view platforms);
// Once the application object is made: the platform it took must show
// windows (one that the toolkit fell back to, say), and a window of `window` pixels must fit on one
// of the `screens` (their available sizes, in the same pixels).
std::string ScreenProblem(std::string_view platform, QSize window, const QList<QSize>& screens,
                          const char* scaleFactor);
// ScreenProblem for this process: its platform, its screens and the game
// window's size.
std::string ScreenProblemNow();

// Prints `line` on `err` and returns the exit status, 1.
int RefuseDisplaySetting(const std::string& line, std::ostream& err);
