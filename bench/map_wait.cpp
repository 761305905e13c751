// map_wait [--round-end] PROGRAM [ARGS...]
//
// Starts PROGRAM in the current directory and reports, on stdout,
//   pid N           the child's process id
//   startup_us N    microseconds from just before the fork to the first map
//                   of a top-level window whose _NET_WM_PID is the child's pid
//   paint_us N      from the same start to the first change of that window's
//                   pixels: the program's first paint as the screen shows it
//   vmhwm_kib N     the child's peak resident set one second after the map
// and, with --round-end (the game only), after that:
//   round_end_us N  from sending the key of a round's tenth TRY to the first
//                   change of the window's pixels it causes
// then ends the child (SIGTERM, SIGKILL if it lingers) and reaps it. Exits 3
// when the round could not be played to its tenth try (the board won at once,
// one chance in 5040): run it again.
//
// The map is timed from the X server's own MapNotify event. The paint is
// seen from outside: the screen's root is set to a colour no program here
// paints, and an X window whose background is None, as Qt's are, shows what
// lies under it until its program draws; the window is grabbed until a pixel
// differs from that colour. Grabs are paced so as not to crowd the server.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC on Linux
constexpr auto kMapTimeout = std::chrono::seconds(30);
constexpr auto kPaintTimeout = std::chrono::seconds(30);
constexpr auto kStepTimeout = std::chrono::seconds(3);
constexpr auto kTermGrace = std::chrono::seconds(2);
constexpr auto kGrabPause = std::chrono::microseconds(200);
// A window that has not changed for this long has painted all a step caused.
constexpr auto kStill = std::chrono::milliseconds(60);
constexpr std::uint32_t kUnpainted = 0x5A1E7D;  // a purple no window here has
constexpr int kExitRoundNotPlayed = 3;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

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

bool AnyWindowViewable(Display* display)
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool viewable = false;
    for (unsigned int i = 0; i < count && !viewable; ++i) {
        XWindowAttributes attributes;
        viewable = XGetWindowAttributes(display, children[i], &attributes)
                   && attributes.map_state == IsViewable;
    }
    if (children)
        XFree(children);
    return viewable;
}

// Paints the whole screen in the unpainted colour, once the windows of any
// program started before have gone, so a new window shows nothing but that
// colour until its program draws.
bool ClearScreen(Display* display)
{
    const auto deadline = Clock::now() + kTermGrace;
    while (AnyWindowViewable(display)) {
        if (Clock::now() > deadline) {
            std::fprintf(stderr, "map_wait: a window of an earlier program is still on the screen\n");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, kUnpainted);
    XClearWindow(display, root);
    XSync(display, False);
    return true;
}

struct Mapped {
    Clock::time_point when;
    Window window;
};

// Waits for the child's first top-level map and returns when it happened.
// A toolkit may map a window before it sets _NET_WM_PID on it; such windows
// are watched for the property, and the map's own time is kept for them.
std::optional<Mapped> WaitForMap(Display* display, Child& child)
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
                    return Mapped{now, window};
                if (!pid)
                    mappedWithoutPid[window] = now;
            } else if (event.type == PropertyNotify && event.xproperty.atom == netWmPid) {
                const auto found = mappedWithoutPid.find(event.xproperty.window);
                if (found != mappedWithoutPid.end()
                    && WindowPid(display, found->first, netWmPid) == wanted)
                    return Mapped{found->second, found->first};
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

// Shared memory that the X server copies pixels into (MIT-SHM), some
// fifteen times faster than sending them over the connection. It is as large
// as the screen and filled once before the program starts, so the server's
// first copies while a program starts up do not stop to allocate its pages.
class SharedPixels {
public:
    explicit SharedPixels(Display* display) : display_(display)
    {
        if (!XShmQueryExtension(display_))
            return;
        const int screen = DefaultScreen(display_);
        const int width = DisplayWidth(display_, screen);
        const int height = DisplayHeight(display_, screen);
        const ImagePtr probe(XShmCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen),
                                             ZPixmap, nullptr, &segment_, width, height));
        if (!probe)
            return;
        segment_.shmid = shmget(IPC_PRIVATE, std::size_t(probe->bytes_per_line) * height, IPC_CREAT | 0600);
        if (segment_.shmid < 0)
            return;
        segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        shmctl(segment_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
        if (segment_.shmaddr == reinterpret_cast<char*>(-1))
            return;
        segment_.readOnly = False;
        attached_ = XShmAttach(display_, &segment_);
        XSync(display_, False);
        probe->data = segment_.shmaddr;
        if (attached_)
            XShmGetImage(display_, DefaultRootWindow(display_), probe.get(), 0, 0, AllPlanes);
    }

    ~SharedPixels()
    {
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
        }
        if (segment_.shmaddr && segment_.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment_.shmaddr);
    }

    SharedPixels(const SharedPixels&) = delete;
    SharedPixels& operator=(const SharedPixels&) = delete;

    bool attached() const { return attached_; }

    // An image of the given size over the shared memory.
    ImagePtr Image(const XWindowAttributes& window)
    {
        ImagePtr image(XShmCreateImage(display_, window.visual, window.depth, ZPixmap, segment_.shmaddr, &segment_,
                                       window.width, window.height));
        return image;
    }

private:
    Display* display_;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
};

// What the screen shows of a window, as 0xRRGGBB pixels, copied through the
// shared memory when there is some, else over the connection.
class WindowPixels {
public:
    WindowPixels(Display* display, SharedPixels& shared, Window window) : display_(display), window_(window)
    {
        if (!XGetWindowAttributes(display_, window_, &attributes_))
            return;
        if (shared.attached())
            shared_ = shared.Image(attributes_);
    }

    // The window's pixels now; empty when they cannot be grabbed. Valid
    // until the next grab.
    const std::vector<std::uint32_t>& Grab()
    {
        pixels_.clear();
        if (shared_) {
            if (XShmGetImage(display_, window_, shared_.get(), 0, 0, AllPlanes))
                Copy(*shared_);
        } else if (const ImagePtr image{XGetImage(display_, window_, 0, 0, attributes_.width, attributes_.height,
                                                  AllPlanes, ZPixmap)}) {
            Copy(*image);
        }
        return pixels_;
    }

    // When the window first showed pixels that `same` does not accept.
    template <class Same>
    std::optional<Clock::time_point> WaitUntilNot(Same same, Clock::duration timeout)
    {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            const std::vector<std::uint32_t>& now = Grab();
            if (!now.empty() && !same(now))
                return Clock::now();
            std::this_thread::sleep_for(kGrabPause);
        }
        return std::nullopt;
    }

    // The window's pixels once they have stayed the same for a while.
    std::vector<std::uint32_t> WaitUntilStill()
    {
        std::vector<std::uint32_t> last = Grab();
        auto since = Clock::now();
        const auto deadline = since + kStepTimeout;
        while (Clock::now() - since < kStill && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (Grab() != last) {
                last = pixels_;
                since = Clock::now();
            }
        }
        return last;
    }

private:
    void Copy(const XImage& image)
    {
        if (image.bits_per_pixel != 32)
            return;
        pixels_.resize(std::size_t(image.width) * image.height);
        for (int y = 0; y < image.height; ++y) {
            std::memcpy(&pixels_[std::size_t(y) * image.width], image.data + std::size_t(y) * image.bytes_per_line,
                        std::size_t(image.width) * 4);
        }
        for (std::uint32_t& pixel : pixels_)
            pixel &= 0xFFFFFF;
    }

    Display* display_;
    Window window_;
    XWindowAttributes attributes_{};
    ImagePtr shared_;
    std::vector<std::uint32_t> pixels_;
};

// Presses and releases the key of a keysym in the window, as the X server
// would deliver it had the window the keyboard focus.
class Keyboard {
public:
    Keyboard(Display* display, Window window) : display_(display), window_(window) {}

    void Tap(KeySym symbol)
    {
        Send(KeyPress, symbol);
        Send(KeyRelease, symbol);
        XFlush(display_);
    }

private:
    void Send(int type, KeySym symbol)
    {
        XKeyEvent key{};
        key.type = type;
        key.display = display_;
        key.window = window_;
        key.root = DefaultRootWindow(display_);
        key.subwindow = None;
        // Distinct times: a release and a press at one time read as a repeat.
        key.time = ++time_;
        key.x = key.y = key.x_root = key.y_root = 1;
        key.state = 0;
        key.keycode = XKeysymToKeycode(display_, symbol);
        key.same_screen = True;
        XEvent event{};
        event.xkey = key;
        XSendEvent(display_, window_, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }

    Display* display_;
    Window window_;
    Time time_ = 1;
};

// Plays a round of the game to its tenth TRY on the board 1234 and returns
// how long that TRY took to change the window's pixels.
std::optional<Clock::duration> TimeRoundEnd(Display* display, WindowPixels& pixels, Window window)
{
    Keyboard keyboard(display, window);
    for (KeySym digit : {XK_1, XK_2, XK_3, XK_4}) {
        keyboard.Tap(XK_Right);
        keyboard.Tap(digit);
    }
    // Every miss adds a line to the history, so each TRY changes the window.
    for (int tries = 1; tries < 10; ++tries) {
        const std::vector<std::uint32_t> before = pixels.WaitUntilStill();
        keyboard.Tap(XK_t);
        if (!pixels.WaitUntilNot([&before](const auto& now) { return now == before; }, kStepTimeout)) {
            std::fprintf(stderr, "map_wait: TRY %d changed nothing; the round is over already\n", tries);
            return std::nullopt;
        }
    }
    const std::vector<std::uint32_t> before = pixels.WaitUntilStill();
    const auto pressed = Clock::now();
    keyboard.Tap(XK_t);
    const auto shown = pixels.WaitUntilNot([&before](const auto& now) { return now == before; }, kStepTimeout);
    if (!shown) {
        std::fprintf(stderr, "map_wait: the tenth TRY changed nothing\n");
        return std::nullopt;
    }
    return *shown - pressed;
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

long long Micros(Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const bool roundEnd = argc > 1 && std::strcmp(argv[1], "--round-end") == 0;
    if (roundEnd)
        ++first;
    if (argc <= first) {
        std::fprintf(stderr, "usage: map_wait [--round-end] PROGRAM [ARGS...]\n");
        return 2;
    }
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "map_wait: cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);
    if (!ClearScreen(display.get()))
        return 1;
    XSelectInput(display.get(), DefaultRootWindow(display.get()), SubstructureNotifyMask);
    XSync(display.get(), False);
    fcntl(ConnectionNumber(display.get()), F_SETFD, FD_CLOEXEC);
    SharedPixels shared(display.get());

    const auto launched = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("map_wait: fork");
        return 1;
    }
    if (pid == 0) {
        execv(argv[first], argv + first);
        std::fprintf(stderr, "map_wait: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    Child child(pid);
    std::printf("pid %d\n", pid);
    std::fflush(stdout);

    const auto mapped = WaitForMap(display.get(), child);
    if (!mapped)
        return 1;
    WindowPixels pixels(display.get(), shared, mapped->window);
    const auto unpainted = [](const std::vector<std::uint32_t>& now) {
        for (std::uint32_t pixel : now) {
            if (pixel != kUnpainted)
                return false;
        }
        return true;
    };
    const auto painted = pixels.WaitUntilNot(unpainted, kPaintTimeout);
    if (!painted) {
        std::fprintf(stderr, "map_wait: the window was never painted\n");
        return 1;
    }
    std::printf("startup_us %lld\n", Micros(mapped->when - launched));
    std::printf("paint_us %lld\n", Micros(*painted - launched));
    std::fflush(stdout);

    std::this_thread::sleep_until(mapped->when + std::chrono::seconds(1));
    const auto peak = PeakResidentKib(child.pid());
    if (!peak) {
        std::fprintf(stderr, "map_wait: cannot read VmHWM of pid %d\n", child.pid());
        return 1;
    }
    std::printf("vmhwm_kib %ld\n", *peak);
    std::fflush(stdout);

    if (roundEnd) {
        const auto took = TimeRoundEnd(display.get(), pixels, mapped->window);
        if (!took)
            return kExitRoundNotPlayed;
        std::printf("round_end_us %lld\n", Micros(*took));
    }
    return 0;
}
