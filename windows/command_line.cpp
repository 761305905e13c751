/*
 * Decides from the arguments alone whether to start the game, print something or refuse.
 * ParseCommandLine turns them into an action, stopping at the first argument it refuses;
 * AnswerCommandLine then writes the answer to the streams it is given and picks the exit status. A
 * StartGame line prints nothing and yields 0 while the output stream is good.
 */
#include "command_line.h"

#include "game_commands.h"

#include <string_view>

namespace {

constexpr std::string_view kUsage =
    "Usage: numapp [--help | --version]\n"
    "数当てゲーム (NumApp): find the computer's four different digits in ten tries.\n"
    "Started without arguments it opens the game window; the record NumApp.dat is\n"
    "kept in the directory the game is started from.\n"
    "\n"
    "  --help      print this usage and exit\n"
    "  --version   print the version and exit\n";

constexpr std::string_view kKeysHeading =
    "\n"
    "Keys in the game window, whichever button has the focus (the digits, + and -\n"
    "on the main row or the keypad):\n";

CommandLine Refusal(const std::string& why)
{
    return {CommandLineAction::Refuse, why + " (try 'numapp --help')"};
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool isOption = argument.starts_with('-');
        if (isOption && argument != "--help" && argument != "--version")
            return Refusal("unknown option '" + std::string(argument) + "'");
        // An action already set means an earlier option: in "--help --version" the second is
        // refused. An empty argument lands here too, as it has no leading dash.
        if (!isOption || line.action != CommandLineAction::StartGame)
            return Refusal("unexpected argument '" + std::string(argument) + "'");
        line.action = argument == "--help" ? CommandLineAction::PrintUsage : CommandLineAction::PrintVersion;
    }
    return line;
}

int AnswerCommandLine(const CommandLine& line, std::ostream& out, std::ostream& err)
{
    switch (line.action) {
    case CommandLineAction::PrintUsage:
        out << kUsage << kKeysHeading << EnglishKeyList();
        break;
    case CommandLineAction::PrintVersion:
        out << "numapp " NUMAPP_VERSION "\n";
        break;
    case CommandLineAction::Refuse:
        err << "numapp: " << line.refusal << '\n';
        return 2;
    case CommandLineAction::StartGame:
        break;
    }
    // Flushed here so that a failed write, to a full disk say, shows in the stream's state before
    // the status is chosen.
    out.flush();
    if (!out) {
        err << "numapp: cannot write to standard output\n";
        return 1;
    }
    return 0;
}
