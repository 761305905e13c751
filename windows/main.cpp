#include "command_line.h"
#include "game_app.h"
#include "start_up.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>

int main(int argc, char** argv)
{
    // Past a file size limit a write raises SIGXFSZ, which would end the
    // game on the spot; ignored, the write fails with EFBIG instead, and the
    // record reports that like any other failed write.
    std::signal(SIGXFSZ, SIG_IGN);

    // Answered before any window or record exists.
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.action != CommandLineAction::StartGame)
        return AnswerCommandLine(line, std::cout, std::cerr);

    // Wayland is checked before the toolkit tries it, as libwayland would
    // otherwise write its own lines about a compositor that is not there.
    const PlatformChoice platforms = ChoosePlatforms(
        std::getenv("QT_QPA_PLATFORM"),
        WaylandCompositorAnswers(std::getenv("WAYLAND_SOCKET"), std::getenv("WAYLAND_DISPLAY"),
                                 std::getenv("XDG_RUNTIME_DIR")));
    if (!platforms.displayPossible)
        return RefuseWithoutDisplay(std::cerr);
    ToolkitArguments toolkitArguments(argv[0], platforms);
    std::optional<CGameApp> app;
    {
        const DisplayFailureGuard guard;
        app.emplace(toolkitArguments.argc(), toolkitArguments.argv());
    }
    if (const QStringList missing = MissingJapaneseFonts(); !missing.isEmpty())
        return RefuseWithoutFonts(missing, std::cerr);
    // Before the window is built, as building it opens the record.
    if (line.recordFolder)
        app->KeepRecordIn(*line.recordFolder);
    return app->Run();
}
