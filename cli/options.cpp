/*
 * Parsing helpers shared by the commands. optionValue finds one option and the other parsers build
 * on it, while positionalArgs collects what is left, so a command must name the same options to
 * both. Malformed values are thrown as std::invalid_argument; homeAndFiles turns that into a
 * message and an empty result.
 */
#include "cli/options.h"

#include "base/programfolder.h"

#include <charconv>
#include <ostream>
#include <stdexcept>

namespace zrm::cli {

std::optional<std::string> optionValue(const Args& args, const std::string& name) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name)
            continue;
        if (i + 1 >= args.size())
            throw std::invalid_argument(name + " needs a value");
        // The first occurrence wins, and its value is the next word whatever it looks like, even
        // one starting with --.
        return args[i + 1];
    }
    return std::nullopt;
}

std::optional<long> wholeNumberOption(const Args& args, const std::string& name, long low,
                                      long high, std::string_view what) {
    const std::optional<std::string> text = optionValue(args, name);
    if (!text)
        return std::nullopt;
    long value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 with stop
    // before end and is refused here. Empty text and numbers too large for long come back as an
    // error.
    if (error != std::errc{} || stop != end || value < low || value > high)
        throw std::invalid_argument(name + " takes " + std::string(what) + " from " +
                                    std::to_string(low) + " to " + std::to_string(high) +
                                    ", not \"" + *text + "\"");
    return value;
}

std::optional<ExportSettings> exportOptions(const Args& args) {
    const auto format = optionValue(args, "--format");
    const auto dialect = optionValue(args, "--dialect");
    if (!format && !dialect)
        return std::nullopt;
    ExportSettings settings;
    // An absent format compares unequal to any text, so it falls through both branches and keeps
    // the default.
    if (format == "jsonl")
        settings.format = ExportFormat::JsonLines;
    else if (format && *format != "csv")
        throw std::invalid_argument("--format is csv or jsonl, not \"" + *format + "\"");
    if (dialect) {
        // Needs the format settled above: --format jsonl with any --dialect is refused, even data.
        if (settings.format != ExportFormat::Csv)
            throw std::invalid_argument("--dialect applies to CSV only");
        if (*dialect == "spreadsheet")
            settings.dialect = CsvDialect::Spreadsheet;
        else if (*dialect != "data")
            throw std::invalid_argument("--dialect is data or spreadsheet, not \"" + *dialect +
                                        "\"");
    }
    return settings;
}

Args positionalArgs(const Args& args, std::initializer_list<const char*> optionsWithValue) {
    Args rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        bool isOption = false;
        for (const char* option : optionsWithValue)
            if (args[i] == option) {
                isOption = true;
                // Steps over the option's value: --home d a.log leaves just a.log. An option
                // ending the line raises no error here; optionValue reports that.
                ++i;
                break;
            }
        if (!isOption)
            rest.push_back(args[i]);
    }
    return rest;
}

std::optional<HomeAndFiles> homeAndFiles(const Args& args, const char* command, std::ostream& err) {
    try {
        return HomeAndFiles{optionValue(args, "--home").value_or(""),
                            positionalArgs(args, {"--home"})};
    } catch (const std::invalid_argument& e) {
        err << "zrm-cli " << command << ": " << e.what() << "\n";
        return std::nullopt;
    }
}

std::optional<std::string> programFolder(const std::string& home, const char* command,
                                         std::ostream& err) {
    const ProgramFolderChoice choice = chooseProgramFolder(currentProgramFolderInputs(home));
    std::string problems;
    // The two results are independent: problems may hold text although the folder is ready, so it
    // is printed before ready is tested.
    const bool ready = prepareProgramFolder(choice, problems);
    if (!problems.empty())
        err << "zrm-cli " << command << ": " << problems << "\n";
    if (!ready)
        return std::nullopt;
    return choice.folder;
}

} // namespace zrm::cli
