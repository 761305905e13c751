#include "app/start_up.h"

#include "dialogs/dialog_units.h"
#include "dialogs/face_tables.h"
#include "dialogs/gdi.h"
#include "dialogs/win_app.h"
#include "record/file_descriptor.h"
#include "resources/resources.h"

#include <QGuiApplication>
#include <QScreen>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What Qt takes on Linux when no platform is asked for and Wayland is not
// tried.
constexpr std::string_view kX11Platform = "xcb";

bool IsSet(const char* value)
{
    return value && *value;
}

std::string Quoted(const char* value)
{
    return '"' + std::string(value) + '"';
}

std::string NoDisplayLineForEnvironment()
{
    return NoDisplayLine(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
}

bool IsOpenSocket(std::string_view number)
{
    int fd = -1;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    struct stat status {};
    return error == std::errc() && end == number.data() + number.size() && fd >= 0 && ::fstat(fd, &status) == 0
           && S_ISSOCK(status.st_mode);
}

// Connects to the socket at `path` and hangs up again, as a knock on the door.
bool SocketAnswers(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return socket.get() >= 0
           && ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// While the application object is being constructed the only fatal error
// the toolkit raises is that no platform (no display) could be initialised.
void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const std::string line = NoDisplayLineForEnvironment() + '\n';
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Not exit(): the toolkit is half constructed and must not be torn down.
        std::_Exit(1);
    }
    if (context.category && std::string_view(context.category).starts_with("qt.qpa"))
        return;
    GameMessageHandler(type, context, message);
}

}  // namespace

bool IsToolkitDefaultNotice(const QString& message)
{
    return message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to ")
           || (message.startsWith(u"Detected locale \"") && message.contains(u"which is not UTF-8"));
}

void GameMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (IsToolkitDefaultNotice(message))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    std::fflush(stderr);
}

bool IsWaylandPlatform(std::string_view platform)
{
    return platform.starts_with("wayland");
}

bool WaylandCompositorAnswers(const char* socketFd, const char* waylandDisplay, const char* runtimeDir)
{
    if (socketFd)
        return IsOpenSocket(socketFd);
    const std::string name = waylandDisplay ? waylandDisplay : "wayland-0";
    if (name.starts_with('/'))
        return SocketAnswers(name);
    return runtimeDir && SocketAnswers(std::string(runtimeDir) + '/' + name);
}

bool IsGnomeDesktop(std::string_view desktops)
{
    while (!desktops.empty()) {
        const std::string_view entry = desktops.substr(0, desktops.find(':'));
        if (entry == "GNOME")
            return true;
        desktops.remove_prefix(std::min(desktops.size(), entry.size() + 1));
    }
    return false;
}

PlatformChoice ChoosePlatforms(const char* asked, bool waylandAnswers, const char* desktop, const char* x11Display)
{
    if (waylandAnswers && !IsSet(asked) && IsSet(desktop) && IsGnomeDesktop(desktop) && IsSet(x11Display))
        return {true, std::string(kX11Platform)};
    if (waylandAnswers)
        return {};
    if (!IsSet(asked))
        return {true, std::string(kX11Platform)};
    // Each entry is a platform's name, perhaps with arguments after a ':'.
    std::string kept;
    std::string_view rest = asked;
    while (!rest.empty()) {
        const std::string_view entry = rest.substr(0, rest.find(';'));
        rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
        if (entry.empty() || IsWaylandPlatform(entry))
            continue;
        if (!kept.empty())
            kept += ';';
        kept += entry;
    }
    return {!kept.empty(), kept};
}

ToolkitArguments::ToolkitArguments(char* program, const PlatformChoice& choice) : platforms_(choice.platforms)
{
    argv_[0] = program;
    if (!platforms_.empty()) {
        argv_[argc_++] = platformOption_.data();
        argv_[argc_++] = platforms_.data();
    }
}

DisplayFailureGuard::DisplayFailureGuard() : previous_(qInstallMessageHandler(StartUpMessageHandler)) {}

DisplayFailureGuard::~DisplayFailureGuard()
{
    qInstallMessageHandler(previous_);
}

std::string NoDisplayLine(const char* display, const char* waylandDisplay, const char* platform)
{
    std::string tried;
    if (IsSet(display))
        tried = "the graphical display " + Quoted(display);
    else if (IsSet(waylandDisplay))
        tried = "the Wayland display " + Quoted(waylandDisplay);
    else
        tried = "a graphical display (DISPLAY is not set)";
    if (IsSet(platform))
        tried += " through the Qt platform " + Quoted(platform);
    return "numapp: cannot open " + tried + "; 数当てゲーム needs a graphical desktop to run";
}

int RefuseWithoutDisplay(std::ostream& err)
{
    err << NoDisplayLineForEnvironment() << std::endl;
    return 1;
}

FontConfigurationReader::FontConfigurationReader() : thread_([] { FcInit(); }) {}

void FontConfigurationReader::Wait()
{
    if (thread_.joinable())
        thread_.join();
}

QStringList MissingJapaneseFonts()
{
    // Asked of fontconfig by every name it lists for a face: the font
    // database's families carry one name each, the one the locale puts
    // first ("IPAゴシック" under a Japanese one). hasFamily() would have
    // fontconfig resolve each name as an alias, a million instructions a
    // name at start-up; a listing takes next to nothing.
    QStringList missing;
    for (const char* family : {kGothicFamily, kProportionalGothicFamily}) {
        if (ListedFaces(QString::fromLatin1(family)).empty())
            missing << QString::fromLatin1(family);
    }
    return missing;
}

int RefuseWithoutFonts(const QStringList& missing, std::ostream& err)
{
    // In English and Latin letters only: the Japanese glyphs are what is
    // missing, so Japanese text here would show as empty boxes.
    const QStringList lines = {
        QStringLiteral("NumApp needs the Japanese IPA Gothic fonts (missing: %1).").arg(missing.join(u", ")),
        QStringLiteral("Install the package fonts-ipafont-gothic and start NumApp again:"),
        QStringLiteral("sudo apt install fonts-ipafont-gothic"),
    };
    err << "numapp: " << lines.join(u' ').toStdString() << std::endl;
    AfxMessageBox(lines.join(u'\n'), MessageIcon::Exclamation, MessageButtons::Ok);
    return 1;
}

namespace {

constexpr char kShowsNothing[] = "; 数当てゲーム would show no window";

std::string ScaleFactorSetting(const char* scaleFactor)
{
    return "QT_SCALE_FACTOR=" + Quoted(scaleFactor);
}

}  // namespace

std::string ScaleFactorProblem(const char* scaleFactor)
{
    // Unset or empty, the toolkit takes no factor; like it, space around
    // the number is allowed.
    if (!IsSet(scaleFactor))
        return {};
    std::string_view text = scaleFactor;
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
    text.remove_suffix(text.size() - std::min(text.find_last_not_of(kSpace) + 1, text.size()));
    double factor = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    const bool whole = error == std::errc() && end == text.data() + text.size();
    if (!whole || !std::isfinite(factor) || factor <= 0)
        return "numapp: " + ScaleFactorSetting(scaleFactor) + " is not a number above 0" + kShowsNothing;
    return {};
}

// The minimal platform draws into memory that no one sees and takes no
// input: its windows can never be answered, so the game would never end.
std::string PlatformProblem(std::string_view platforms)
{
    const std::string_view first = platforms.substr(0, platforms.find(';'));
    if (first.substr(0, first.find(':')) != "minimal")
        return {};
    return "numapp: the Qt platform \"minimal\" has no screen to show a window on; "
           "数当てゲーム needs a graphical desktop to run";
}

std::string ScreenProblem(std::string_view platform, QSize window, const QList<QSize>& screens,
                          const char* scaleFactor)
{
    if (const std::string problem = PlatformProblem(platform); !problem.empty())
        return problem;
    const bool fits = std::any_of(screens.begin(), screens.end(), [&](QSize screen) {
        return window.width() <= screen.width() && window.height() <= screen.height();
    });
    if (fits)
        return {};
    std::string line = "numapp: the game's window is larger than every screen";
    if (IsSet(scaleFactor))
        line += " at " + ScaleFactorSetting(scaleFactor);
    return line + kShowsNothing;
}

std::string ScreenProblemNow()
{
    const DialogTemplate* game = FindDialogTemplate(IDD_GAME);
    const QSize window = DialogUnits::ForFont(DialogFont(*game)).ToPixels(0, 0, game->cx, game->cy).size();
    QList<QSize> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry().size();
    return ScreenProblem(QGuiApplication::platformName().toStdString(), window, screens,
                         std::getenv("QT_SCALE_FACTOR"));
}

int RefuseDisplaySetting(const std::string& line, std::ostream& err)
{
    err << line << std::endl;
    return 1;
}
