#include "command_line.h"
#include "game_app.h"
#include "start_up.h"

#include <iostream>
#include <optional>

int main(int argc, char** argv)
{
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
