#include "base/programfolder.h"
#include "cli/commands.h"
#include "cli/options.h"

#include <ostream>

namespace zrm::cli {

// Only names the folder: a user data folder is created by the first command
// or window that works in it, not by asking where it is.
int runHome(const Args& args, std::ostream& out, std::ostream& err) {
    const auto parsed = homeAndFiles(args, "home", err);
    if (!parsed)
        return 2;
    if (!parsed->files.empty()) {
        err << "zrm-cli home: unexpected argument \"" << parsed->files[0] << "\"\n";
        return 2;
    }
    const ProgramFolderChoice choice =
        chooseProgramFolder(currentProgramFolderInputs(parsed->home));
    if (const std::string problem = programFolderProblem(choice); !problem.empty()) {
        err << "zrm-cli home: " << problem << "\n";
        return 1;
    }
    out << choice.folder << "\n";
    return 0;
}

} // namespace zrm::cli
