/*
 * Turns the argument list into one CommandLine value, then answers that value with text and an
 * exit status. Parsing prints nothing: a refusal travels as data until AnswerCommandLine writes it
 * to the error stream. The two steps share no state beyond that value.
 */
#include "app/command_line.h"

#include "resources/version.h"
#include "windows/game_commands.h"

#include <string_view>

namespace {

constexpr std::string_view kRecordFolderOption = "--record-folder";

constexpr std::string_view kUsage =
    "Usage: numapp [--help | --version] [--record-folder FOLDER]\n"
    "数当てゲーム (NumApp): find the computer's four different digits in ten tries.\n"
    "Started without arguments it opens the game window; the record NumApp.dat is\n"
    "kept in the directory the game is started from.\n"
    "\n"
    "  --help      print this usage and exit\n"
    "  --version   print the version and exit\n"
    "  --record-folder FOLDER\n"
    "              keep NumApp.dat in FOLDER, made (private) when missing\n";

// The last lines of the usage, after the keys.
constexpr std::string_view kReportBugs =
    "\n"
    "Report bugs at <" NUMAPP_HOMEPAGE "/issues>.\n"
    "NumApp home page: <" NUMAPP_HOMEPAGE ">\n";

// The version, then the copyright and the licence, as GNU programs print them.
constexpr std::string_view kVersion =
    "numapp " NUMAPP_VERSION "\n"
    "Copyright (C) 2026 NumApp developers\n"
    "License MIT: the MIT License <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr std::string_view kKeysHeading =
    "\n"
    "Keys in the game window, whichever button has the focus (the digits, + and -\n"
    "on the main row or the keypad):\n";

// Builds a fresh result, so a folder or action parsed earlier is dropped.
CommandLine Refusal(const std::string& why)
{
    return {CommandLineAction::Refuse, why + " (try 'numapp --help')", std::nullopt};
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == kRecordFolderOption) {
            // Tests for a value, not for text, so an empty folder also counts as given.
            if (line.recordFolder)
                return Refusal("option '" + std::string(argument) + "' given twice");
            if (i + 1 == argc)
                return Refusal("option '" + std::string(argument) + "' needs a folder");
            // Steps past the folder so that the loop never examines it: "--record-folder --help"
            // names a folder "--help" and prints no usage.
            line.recordFolder = argv[++i];
            continue;
        }
        const bool isOption = argument.starts_with('-');
        if (isOption && argument != "--help" && argument != "--version")
            return Refusal("unknown option '" + std::string(argument) + "'");
        // An action other than StartGame means --help or --version came earlier, so "--help
        // --version" is refused at its second option, while "--help --record-folder d" passes. An
        // empty argument has no dash and is refused here too.
        if (!isOption || line.action != CommandLineAction::StartGame)
            return Refusal("unexpected argument '" + std::string(argument) + "'");
        // Only the two known options get this far, so what is not --help is --version.
        line.action = argument == "--help" ? CommandLineAction::PrintUsage : CommandLineAction::PrintVersion;
    }
    return line;
}

int AnswerCommandLine(const CommandLine& line, std::ostream& out, std::ostream& err)
{
    switch (line.action) {
    case CommandLineAction::PrintUsage:
        out << kUsage << kKeysHeading << EnglishKeyList() << kReportBugs;
        break;
    case CommandLineAction::PrintVersion:
        out << kVersion;
        break;
    case CommandLineAction::Refuse:
        err << "numapp: " << line.refusal << '\n';
        return 2;
    case CommandLineAction::StartGame:
        break;
    }
    // Flushed before the test, as a buffered stream may meet a failed write only now; a refusal
    // has already returned 2.
    out.flush();
    if (!out) {
        err << "numapp: cannot write to standard output\n";
        return 1;
    }
    return 0;
}
