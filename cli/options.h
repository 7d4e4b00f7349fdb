#pragma once

#include "cli/commands.h"
#include "files/logexport.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace zrm::cli {

// The value after `name` in args ("--home DIR"), if the option is there.
// Throws std::invalid_argument when the option ends the line.
std::optional<std::string> optionValue(const Args& args, const std::string& name);

// The whole number after `name`, from `low` to `high`; nothing when the
// option is not there. Throws std::invalid_argument, naming the option and
// what it takes (`what`, such as "a whole number of seconds"), for anything
// else: letters, a sign, a number out of range.
std::optional<long> wholeNumberOption(const Args& args, const std::string& name, long low,
                                      long high, std::string_view what);

// "[--home DIR] [FILE]" of a command that reads one file: the home option and
// the file names given. Nothing when the line is malformed; the message has
// gone to err, prefixed with the command's name.
struct HomeAndFiles {
    std::string home;
    Args files;
};
std::optional<HomeAndFiles> homeAndFiles(const Args& args, const char* command, std::ostream& err);

// The program folder of a command, by the program's rule; a user data folder
// is created and given the shipped files it lacks. Nothing when the folder
// cannot be created. Every problem goes to err, prefixed with the command's
// name; a shipped file that cannot be copied does not stop the command.
std::optional<std::string> programFolder(const std::string& home, const char* command,
                                         std::ostream& err);

// "--format csv|jsonl" and "--dialect data|spreadsheet" (CSV only); nothing
// when neither is given. Throws std::invalid_argument for other values.
std::optional<ExportSettings> exportOptions(const Args& args);

// The arguments that are neither options nor option values.
Args positionalArgs(const Args& args, std::initializer_list<const char*> optionsWithValue);

} // namespace zrm::cli
