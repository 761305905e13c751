#include "app/command_line.h"
#include "app/game_app.h"
#include "app/session_end.h"
#include "app/start_up.h"
#include "app/workarounds.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <streambuf>

namespace {

// Standard output or standard error as a stream, each piece written at once.
// <iostream> is not used: a program that includes it builds the eight
// standard streams and their locale at every start, a quarter of a megabyte
// of memory that the game, which prints only before and instead of its
// window, would carry for its whole run.
class DescriptorStream : public std::ostream {
public:
    explicit DescriptorStream(int fd) : std::ostream(&buffer_), buffer_(fd) {}

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(int fd) : fd_(fd) {}

    protected:
        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            const char byte = traits_type::to_char_type(c);
            return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
        }

        // Fewer than `count` when the descriptor refuses the rest; the
        // stream then reports the failure.
        std::streamsize xsputn(const char* bytes, std::streamsize count) override
        {
            std::streamsize written = 0;
            while (written < count) {
                const ssize_t now = ::write(fd_, bytes + written, static_cast<size_t>(count - written));
                if (now < 0 && errno == EINTR)
                    continue;
                if (now <= 0)
                    break;
                written += now;
            }
            return written;
        }

    private:
        int fd_;
    };

    Buffer buffer_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Past a file size limit a write raises SIGXFSZ, which would end the
    // game on the spot; ignored, the write fails with EFBIG instead, and the
    // record reports that like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);

    // Answered before any window or record exists.
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.action != CommandLineAction::StartGame) {
        DescriptorStream out(STDOUT_FILENO);
        DescriptorStream err(STDERR_FILENO);
        return AnswerCommandLine(line, out, err);
    }

    // Wayland is checked before the toolkit tries it, as libwayland would
    // otherwise write its own lines about a compositor that is not there.
    const PlatformChoice platforms = ChoosePlatforms(
        std::getenv("QT_QPA_PLATFORM"),
        WaylandCompositorAnswers(std::getenv("WAYLAND_SOCKET"), std::getenv("WAYLAND_DISPLAY"),
                                 std::getenv("XDG_RUNTIME_DIR")),
        std::getenv("XDG_CURRENT_DESKTOP"), std::getenv("DISPLAY"));
    if (!platforms.displayPossible) {
        DescriptorStream err(STDERR_FILENO);
        return RefuseWithoutDisplay(err);
    }
    std::string problem = PlatformProblem(platforms.platforms);
    if (problem.empty())
        problem = ScaleFactorProblem(std::getenv("QT_SCALE_FACTOR"));
    if (!problem.empty()) {
        DescriptorStream err(STDERR_FILENO);
        return RefuseDisplaySetting(problem, err);
    }
    UseUtf8CharacterTypeQuietly();
    // Before any thread starts, so that every thread leaves them to the
    // application's SessionEnd.
    BlockSessionEndSignals();
    qInstallMessageHandler(GameMessageHandler);
    FontConfigurationReader fonts;  // while the toolkit connects to the display
    ToolkitArguments toolkitArguments(argv[0], platforms);
    std::optional<CGameApp> app;
    {
        const DisplayFailureGuard guard;
        app.emplace(toolkitArguments.argc(), toolkitArguments.argv());
    }
    fonts.Wait();
    // Before the fonts box, which such a display would never show either.
    // Nothing of the game exists yet, so the toolkit is not torn down: on
    // the minimal platform, which it falls back to when the ones before it
    // fail, its teardown leaves fontconfig's configuration unreleased.
    if (const std::string problem = ScreenProblemNow(); !problem.empty()) {
        DescriptorStream err(STDERR_FILENO);
        std::_Exit(RefuseDisplaySetting(problem, err));
    }
    if (const QStringList missing = MissingJapaneseFonts(); !missing.isEmpty()) {
        DescriptorStream err(STDERR_FILENO);
        return RefuseWithoutFonts(missing, err);
    }

    // Before the window is built, as building it opens the record.
    if (line.recordFolder)
        app->KeepRecordIn(*line.recordFolder);
    const int status = app->Run();
    EndBeforeAHangingTeardown(app->platformName().toStdString(), status);
    return status;
}
