#include "command_line.h"
#include "game_app.h"
#include "start_up.h"

#include <csignal>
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

    ProgramNameOnly toolkitArguments(argv[0]);
    std::optional<CGameApp> app;
    {
        const DisplayFailureGuard guard;
        app.emplace(toolkitArguments.argc(), toolkitArguments.argv());
    }
    if (const QStringList missing = MissingJapaneseFonts(); !missing.isEmpty())
        return RefuseWithoutFonts(missing, std::cerr);
    return app->Run();
}
