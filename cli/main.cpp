/*
 * Reads the command word, answers help and version requests itself and hands the remaining words
 * to the matching run function, whose result becomes the exit status. Help is looked for before
 * the dispatch, so a known command with --help on its line does not run. A missing or unknown
 * command ends with status 2.
 */
#include "base/programfolder.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "cli/options.h"

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// Which folder a command of this line would use, and why.
std::string programFolderLine(const zrm::cli::Args& args) {
    std::string home;
    try {
        // A line ending in a bare --home makes optionValue throw; home then stays empty, as if the
        // option were absent, and the help still prints.
        home = zrm::cli::optionValue(args, "--home").value_or("");
    } catch (const std::invalid_argument&) {
    }
    return zrm::describeProgramFolder(
               zrm::chooseProgramFolder(zrm::currentProgramFolderInputs(home))) +
           ".";
}

} // namespace

int main(int argc, char** argv) {
    const zrm::cli::Args all(argv + 1, argv + argc);
    if (all.empty() || all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
        std::cout << zrm::cli::usageText() << "\n" << programFolderLine(all) << "\n";
        // The same text is an error when no command was given and a success when it was asked for.
        return all.empty() ? 2 : 0;
    }
    if (all[0] == "--version") {
        std::cout << "zrm-cli " << ZRM_VERSION << "\n";
        return 0;
    }
    const zrm::cli::Args args(all.begin() + 1, all.end());
    for (const auto& arg : args)
        if (arg == "--help" || arg == "-h") {
            const auto help = zrm::cli::commandHelpText(all[0]);
            // Without a help entry the word goes on to the dispatch, where an unknown one gets its
            // error message.
            if (!help)
                break;
            std::cout << *help;
            if (zrm::cli::commandUsesProgramFolder(all[0]))
                std::cout << "\n" << programFolderLine(args) << "\n";
            return 0;
        }
    if (all[0] == "decode")
        return zrm::cli::runDecode(args, std::cout, std::cerr);
    if (all[0] == "sample")
        return zrm::cli::runSample(args, std::cout, std::cerr);
    if (all[0] == "branding")
        return zrm::cli::runBranding(args, std::cout, std::cerr);
    if (all[0] == "simulate")
        return zrm::cli::runSimulate(args, std::cout, std::cerr);
    if (all[0] == "record")
        return zrm::cli::runRecord(args, std::cout, std::cerr);
    if (all[0] == "show")
        return zrm::cli::runShow(args, std::cout, std::cerr);
    if (all[0] == "home")
        return zrm::cli::runHome(args, std::cout, std::cerr);
    if (all[0] == "export")
        return zrm::cli::runExport(args, std::cout, std::cerr);
    std::cerr << "zrm-cli: unknown command \"" << all[0] << "\" (see zrm-cli --help)\n";
    return 2;
}
