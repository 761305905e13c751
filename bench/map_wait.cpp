// map_wait PROGRAM [ARGS...]
//
// Starts PROGRAM in the current directory and reports, on stdout,
//   startup_us N   microseconds from just before the fork to the first map of
//                  a top-level window whose _NET_WM_PID is the child's pid
//   vmhwm_kib N    the child's peak resident set one second after that map
// then ends the child (SIGTERM, SIGKILL if it lingers) and reaps it.
//
// Watching the X server's own MapNotify events, rather than polling for the
// window, keeps the measurement at the resolution of the event itself.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux
constexpr auto kMapTimeout = std::chrono::seconds(30);
constexpr auto kTermGrace = std::chrono::seconds(2);

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Windows may vanish between their MapNotify and our look at them; such
// errors are expected and harmless here.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The child process; ended and reaped whatever way main() leaves.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() { Terminate(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    bool HasExited()
    {
        if (pid_ <= 0)
            return true;
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }

    void Terminate()
    {
        if (HasExited())
            return;
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + kTermGrace;
        while (Clock::now() < deadline) {
            if (HasExited())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_;
};

std::optional<unsigned long> WindowPid(Display* display, Window window, Atom netWmPid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &count, &remaining, &data);
    std::optional<unsigned long> pid;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 1)
        pid = *reinterpret_cast<unsigned long*>(data);  // format 32 comes as long
    if (data)
        XFree(data);
    return pid;
}

// Waits for the child's first top-level map and returns when it happened.
// A toolkit may map a window before it sets _NET_WM_PID on it; such windows
// are watched for the property, and the map's own time is kept for them.
std::optional<Clock::time_point> WaitForMap(Display* display, Child& child)
{
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    const auto wanted = static_cast<unsigned long>(child.pid());
    std::map<Window, Clock::time_point> mappedWithoutPid;
    const auto deadline = Clock::now() + kMapTimeout;

    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const auto now = Clock::now();
            if (event.type == MapNotify) {
                const Window window = event.xmap.window;
                XSelectInput(display, window, PropertyChangeMask);
                const auto pid = WindowPid(display, window, netWmPid);
                if (pid == wanted)
                    return now;
                if (!pid)
                    mappedWithoutPid[window] = now;
            } else if (event.type == PropertyNotify && event.xproperty.atom == netWmPid) {
                const auto found = mappedWithoutPid.find(event.xproperty.window);
                if (found != mappedWithoutPid.end()
                    && WindowPid(display, found->first, netWmPid) == wanted)
                    return found->second;
            } else if (event.type == UnmapNotify) {
                mappedWithoutPid.erase(event.xunmap.window);
            } else if (event.type == DestroyNotify) {
                mappedWithoutPid.erase(event.xdestroywindow.window);
            }
        }
        if (child.HasExited()) {
            std::fprintf(stderr, "map_wait: the program ended before mapping a window\n");
            return std::nullopt;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 20);
    }
    std::fprintf(stderr, "map_wait: no window of the program was mapped in time\n");
    return std::nullopt;
}

std::optional<long> PeakResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = 0;
            if (status >> kib)
                return kib;
            return std::nullopt;
        }
        status.ignore(4096, '\n');
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_wait PROGRAM [ARGS...]\n");
        return 2;
    }
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "map_wait: cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);
    XSync(display.get(), False);
    fcntl(ConnectionNumber(display.get()), F_SETFD, FD_CLOEXEC);

    const auto launched = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("map_wait: fork");
        return 1;
    }
    if (pid == 0) {
        execv(argv[1], argv + 1);
        std::fprintf(stderr, "map_wait: cannot run %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }
    Child child(pid);

    const auto mapped = WaitForMap(display.get(), child);
    if (!mapped)
        return 1;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(*mapped - launched);
    std::printf("startup_us %lld\n", static_cast<long long>(micros.count()));
    std::fflush(stdout);

    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto peak = PeakResidentKib(child.pid());
    if (!peak) {
        std::fprintf(stderr, "map_wait: cannot read VmHWM of pid %d\n", child.pid());
        return 1;
    }
    std::printf("vmhwm_kib %ld\n", *peak);
    return 0;
}
