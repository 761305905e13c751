#include "app/session_end.h"

#include "app/start_up.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// How long a thread of the toolkit that found the display lost waits for
// the main thread to save and end the process: the record's lock patience
// and ample time besides.
constexpr auto kMainThreadGrace = std::chrono::seconds(3);

sigset_t SessionEndSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

// A program the game's libraries start (a bus daemon, say) gets the signals
// as any program does.
void UnblockInChild()
{
    const sigset_t set = SessionEndSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool IsSet(const char* value)
{
    return value && *value;
}

// Whether the connection to the display is gone: the X connection in an
// error state, or the Wayland compositor no longer answering at its socket.
bool DisplayLost()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return x11 && x11->connection() && xcb_connection_has_error(x11->connection()) != 0;
    }
    // A compositor that handed the game its socket has no address to knock at.
    if (IsWaylandPlatform(platform.toStdString()) && !IsSet(std::getenv("WAYLAND_SOCKET")))
        return !WaylandCompositorAnswers(nullptr, std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    return false;
}

}  // namespace

void BlockSessionEndSignals()
{
    const sigset_t set = SessionEndSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_atfork(nullptr, nullptr, UnblockInChild);
}

std::string LostDisplayLine(const char* display, const char* waylandDisplay)
{
    std::string lost;
    if (IsSet(display))
        lost = "the graphical display \"" + std::string(display) + '"';
    else if (IsSet(waylandDisplay))
        lost = "the Wayland display \"" + std::string(waylandDisplay) + '"';
    else
        lost = "the graphical display";
    return "numapp: lost the connection to " + lost + "; 数当てゲーム has ended";
}

namespace {

// A descriptor that reads the blocked signals. Without one they would
// stay blocked for good, so they are let through again as they were.
int OpenSignalReader()
{
    const sigset_t set = SessionEndSignals();
    const int fd = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0)
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return fd;
}

}  // namespace

SessionEnd::SessionEnd(QObject* application, std::function<void()> save)
    : QObject(application), signals_(OpenSignalReader()), save_(std::move(save))
{
    if (!signals_.open())
        return;
    notifier_.emplace(signals_.get(), QSocketNotifier::Read);
    connect(&*notifier_, &QSocketNotifier::activated, this, &SessionEnd::ReadSignal);
}

SessionEnd::~SessionEnd()
{
    if (watching_)
        qInstallMessageHandler(previous_);
    notifier_.reset();  // before the descriptor it watches is closed
}

void SessionEnd::WatchDisplay()
{
    if (!watching_)
        previous_ = qInstallMessageHandler(MessageHandler);
    watching_ = true;
}

// The record is written, then the signal is let through with its default
// action: the process ends as if the signal had found it unhandled.
void SessionEnd::ReadSignal()
{
    signalfd_siginfo info {};
    if (::read(signals_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return;
    const int number = static_cast<int>(info.ssi_signo);
    save_();
    std::signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    std::raise(number);  // pending, as the signal is still blocked here
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::abort();  // not reached: the signal ends the process
}

// The toolkit's X11 plugin reports a broken connection with a warning and
// then calls exit(1) from the main thread's event handling; its Wayland
// plugin does the same for a compositor gone. The warning is the last
// moment the game has: the record is saved then, on the main thread where
// the toolkit found the loss, and the process ends at once, as it would.
void SessionEnd::MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    auto* app = QCoreApplication::instance();
    SessionEnd* self = nullptr;
    for (QObject* child : app ? app->children() : QObjectList())
        if ((self = dynamic_cast<SessionEnd*>(child)))
            break;
    if (self && type != QtDebugMsg && DisplayLost()) {
        if (QThread::currentThread() == app->thread())
            self->EndForLostDisplay();
        // The Wayland plugin's event thread finds the loss first: the record
        // is the main thread's, so the main thread saves and ends the
        // process, while this thread waits (for a while at most: the main
        // thread may itself be waiting for it) instead of going on to exit().
        QMetaObject::invokeMethod(self, [self] { self->EndForLostDisplay(); }, Qt::QueuedConnection);
        std::this_thread::sleep_for(kMainThreadGrace);
    }
    if (self && self->previous_) {
        self->previous_(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void SessionEnd::EndForLostDisplay()
{
    save_();
    // On Wayland the display lost is the compositor's, whatever DISPLAY says.
    const bool wayland = IsWaylandPlatform(QGuiApplication::platformName().toStdString());
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    const std::string line = (wayland ? LostDisplayLine(nullptr, IsSet(waylandDisplay) ? waylandDisplay : "wayland-0")
                                      : LostDisplayLine(std::getenv("DISPLAY"), nullptr))
                             + '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // Not exit(): the toolkit, its connection broken, must not be torn down.
    std::_Exit(1);
}
