// What the game's command line asks for, read before anything graphical
// starts: the game itself, its usage or its version, or a refusal.
#pragma once

#include <optional>
#include <ostream>
#include <string>

enum class CommandLineAction { StartGame, PrintUsage, PrintVersion, Refuse };

struct CommandLine {
    CommandLineAction action = CommandLineAction::StartGame;
    std::string refusal;  // why a Refuse was refused, one line without a newline
    // From "--record-folder FOLDER": where the record is kept instead of the
    // current directory. The next argument is taken as it is, whatever it holds.
    std::optional<std::string> recordFolder;
};

// Only "--help" or "--version", alone, are understood, besides one
// "--record-folder FOLDER" anywhere; anything else given is refused, so no
// argument can reach the toolkit and change the game.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Prints what a usage, version or refusal asks for and returns the exit
// status: 0 for the usage and the version, 2 for a refusal, 1 when the
// usage or version could not be written.
int AnswerCommandLine(const CommandLine& line, std::ostream& out, std::ostream& err);
