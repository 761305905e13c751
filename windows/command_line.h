// What the game's command line asks for, read before anything graphical
// starts: the game itself, its usage or its version, or a refusal.
#pragma once

#include <ostream>
#include <string>

enum class CommandLineAction { StartGame, PrintUsage, PrintVersion, Refuse };

struct CommandLine {
    CommandLineAction action = CommandLineAction::StartGame;
    std::string refusal;  // why a Refuse was refused, one line without a newline
};

// Only "--help" or "--version", alone, are understood; anything else given
// is refused, so no argument can reach the toolkit and change the game.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Prints what a usage, version or refusal asks for and returns the exit
// status: 0 for the usage and the version, 2 for a refusal, 1 when the
// usage or version could not be written.
int AnswerCommandLine(const CommandLine& line, std::ostream& out, std::ostream& err);
