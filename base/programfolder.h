#pragma once

#include <string>

namespace zrm {

// Why a folder became the program folder, in the order the rule tries them.
enum class ProgramFolderOrigin {
    HomeOption,       // --home DIR
    HomeVariable,     // $ZRM_HOME
    ExecutableFolder, // the executable's folder: it holds ZRM.inf and is writable (a build)
    UserDataFolder,   // $XDG_DATA_HOME/zrm or ~/.local/share/zrm (an installed program)
};

// What the rule looks at. Empty texts mean "not given" / "not set".
struct ProgramFolderInputs {
    std::string homeOption;       // the value of --home
    std::string homeVariable;     // $ZRM_HOME
    std::string executableFolder; // the folder of the running executable
    std::string dataHome;         // $XDG_DATA_HOME; ignored unless absolute
    std::string userHome;         // $HOME, else the account's home folder
    std::string shippedFolder;    // PREFIX/share/zrm of an installed program
};

struct ProgramFolderChoice {
    // Without a trailing "/". Empty for a user data folder when there is no
    // home folder to put it in.
    std::string folder;
    ProgramFolderOrigin origin = ProgramFolderOrigin::HomeOption;
    // The shipped files a user data folder is seeded from; empty otherwise.
    std::string shippedFolder;
};

// The inputs of this process: its environment, /proc/self/exe and the
// share folder that lies beside the installed bin folder.
ProgramFolderInputs currentProgramFolderInputs(const std::string& homeOption);

// The folder that holds ZRM.ini, ZRM.inf, ZRM.hlp, logo.gif and data/. Looks
// at the file system (ZRM.inf in the executable's folder, its write
// permission) but changes nothing.
ProgramFolderChoice chooseProgramFolder(const ProgramFolderInputs& inputs);

// Why the chosen folder cannot be used, found without changing anything: a
// folder given by --home or $ZRM_HOME that does not exist, or no home folder
// for the user data folder. Empty when the folder can be used.
std::string programFolderProblem(const ProgramFolderChoice& choice);

// Makes a user data folder ready: creates it when missing and copies in every
// shipped file it lacks; a file already there is never replaced. Folders
// chosen any other way are left exactly as they are (--home is not created).
// Returns false when the folder has a problem (above) or cannot be created;
// problems then holds the message. A file that cannot be copied adds a line to problems but still
// returns true.
bool prepareProgramFolder(const ProgramFolderChoice& choice, std::string& problems);

// One line for --help: the folder and why it is the one.
std::string describeProgramFolder(const ProgramFolderChoice& choice);

} // namespace zrm
