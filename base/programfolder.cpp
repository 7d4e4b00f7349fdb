/*
 * Decides which folder the program works in and gets it ready. currentProgramFolderInputs gathers
 * the option, the environment and the executable's place; chooseProgramFolder picks from these,
 * and its choice goes to prepareProgramFolder before the folder is used. The origin stored in the
 * choice steers the later steps: a folder named by the user must exist, while the user data folder
 * is created and filled with shipped files. describeProgramFolder puts the same choice into words.
 */
#include "base/programfolder.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

#ifndef ZRM_SHIPPED_FROM_BIN
// Relative to the executable's folder; a build can define another path.
#define ZRM_SHIPPED_FROM_BIN "../share/zrm"
#endif

namespace zrm {

namespace fs = std::filesystem;

namespace {

// The size test keeps the root folder: "/" stays "/", while "/a//" becomes "/a".
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// An unset variable and an empty one look the same to the callers, so an empty ZRM_HOME counts as
// not given.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// getpwuid returns storage that later calls may overwrite, so the path is copied into a string at
// once.
std::string accountHome() {
    if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
        return account->pw_dir;
    return "";
}

// A build keeps its files beside the executable; an installed executable
// sits in a folder without ZRM.inf, or one the user may not write.
bool isBuildFolder(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(fs::path(folder) / "ZRM.inf", ec) &&
           access(folder.c_str(), W_OK) == 0;
}

std::string userDataFolder(const ProgramFolderInputs& inputs) {
    // Relative values of XDG_DATA_HOME are invalid and must be ignored.
    if (!inputs.dataHome.empty() && inputs.dataHome.front() == '/')
        return withoutTrailingSlash(inputs.dataHome) + "/zrm";
    // Without a home the folder would land below whatever the working
    // directory happens to be, and the recordings with it.
    if (inputs.userHome.empty())
        return "";
    const std::string home = withoutTrailingSlash(inputs.userHome);
    // For the home "/" the prefix is left out, which gives "/.local/share/zrm" instead of a path
    // with two slashes.
    return (home == "/" ? "" : home) + "/.local/share/zrm";
}

// Meant for the two origins the user names; anything but HomeOption is reported as the variable.
const char* givenBy(ProgramFolderOrigin origin) {
    return origin == ProgramFolderOrigin::HomeOption ? "--home" : "$ZRM_HOME";
}

} // namespace

ProgramFolderInputs currentProgramFolderInputs(const std::string& homeOption) {
    ProgramFolderInputs inputs;
    inputs.homeOption = homeOption;
    inputs.homeVariable = environment("ZRM_HOME");
    inputs.dataHome = environment("XDG_DATA_HOME");
    inputs.userHome = environment("HOME");
    if (inputs.userHome.empty())
        inputs.userHome = accountHome();
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, both folders stay empty. isBuildFolder refuses an empty folder,
    // so the choice falls through to the user's data folder.
    if (!ec) {
        inputs.executableFolder = exe.parent_path().string();
        // Resolves the ".." in the text alone, without looking at the disk: an executable in
        // /usr/bin gives /usr/share/zrm by default.
        inputs.shippedFolder = withoutTrailingSlash(
            (exe.parent_path() / ZRM_SHIPPED_FROM_BIN).lexically_normal().string());
    }
    return inputs;
}

// The first match wins: option, variable, build folder, then user data. Only the last carries a
// shippedFolder, so files are not copied into the others.
ProgramFolderChoice chooseProgramFolder(const ProgramFolderInputs& inputs) {
    if (!inputs.homeOption.empty())
        return {withoutTrailingSlash(inputs.homeOption), ProgramFolderOrigin::HomeOption, {}};
    if (!inputs.homeVariable.empty())
        return {withoutTrailingSlash(inputs.homeVariable), ProgramFolderOrigin::HomeVariable, {}};
    if (isBuildFolder(inputs.executableFolder))
        return {withoutTrailingSlash(inputs.executableFolder),
                ProgramFolderOrigin::ExecutableFolder,
                {}};
    return {userDataFolder(inputs), ProgramFolderOrigin::UserDataFolder, inputs.shippedFolder};
}

std::string programFolderProblem(const ProgramFolderChoice& choice) {
    switch (choice.origin) {
    case ProgramFolderOrigin::HomeOption:
    case ProgramFolderOrigin::HomeVariable: {
        std::error_code ec;
        if (fs::is_directory(choice.folder, ec))
            return {};
        // Only picks the wording, since the folder has already failed the test.
        const char* what = fs::exists(choice.folder, ec) ? "is not a folder" : "does not exist";
        return "The program folder " + choice.folder + " given by " + givenBy(choice.origin) + " " +
               what + ".";
    }
    case ProgramFolderOrigin::ExecutableFolder:
        return {};
    case ProgramFolderOrigin::UserDataFolder:
        if (!choice.folder.empty())
            return {};
        return "There is no program folder: $HOME is not set and the user account names no "
               "home folder. Give one with --home DIR or $ZRM_HOME.";
    }
    return {};
}

// False means the folder cannot be used. True may still come with text in problems, when shipped
// files could not be read or copied. Whatever problems held before is replaced.
bool prepareProgramFolder(const ProgramFolderChoice& choice, std::string& problems) {
    problems = programFolderProblem(choice);
    if (!problems.empty())
        return false;
    if (choice.origin != ProgramFolderOrigin::UserDataFolder)
        return true;
    const fs::path folder = choice.folder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder)) {
            problems = "Cannot create the program folder " + choice.folder + ": " +
                       (ec ? ec.message() : std::string("it is not a folder"));
            return false;
        }
    }
    if (choice.shippedFolder.empty() || !fs::is_directory(choice.shippedFolder, ec))
        return true;
    for (const fs::directory_entry& shipped : fs::directory_iterator(choice.shippedFolder, ec)) {
        // Each file has its own error code, so one that fails is noted while the loop goes on, and
        // ec stays free for the shipped folder itself.
        std::error_code fileError;
        if (!shipped.is_regular_file(fileError))
            continue;
        const fs::path target = folder / shipped.path().filename();
        // A dangling link is the user's too: it is not replaced either.
        if (fs::exists(fs::symlink_status(target, fileError)))
            continue;
        // With the option none an existing target is an error and is not overwritten, even if it
        // appeared after the test above.
        if (!fs::copy_file(shipped.path(), target, fs::copy_options::none, fileError) && fileError)
            problems += "Cannot copy " + shipped.path().string() + " to " + target.string() + ": " +
                        fileError.message() + "\n";
    }
    if (ec)
        problems += "Cannot read " + choice.shippedFolder + ": " + ec.message() + "\n";
    // Each message ends with a line break; the last one is dropped so that the text can be shown
    // as it is.
    if (!problems.empty())
        problems.pop_back();
    return true;
}

std::string describeProgramFolder(const ProgramFolderChoice& choice) {
    std::string why;
    switch (choice.origin) {
    case ProgramFolderOrigin::HomeOption:
    case ProgramFolderOrigin::HomeVariable:
        why = std::string("given by ") + givenBy(choice.origin);
        break;
    case ProgramFolderOrigin::ExecutableFolder:
        why = "the executable's folder, which holds ZRM.inf";
        break;
    case ProgramFolderOrigin::UserDataFolder:
        // Returns early because the closing line would otherwise name an empty folder.
        if (choice.folder.empty())
            return "Program folder: none ($HOME is not set and the user account names no home "
                   "folder)";
        why = "the user's data folder";
        if (!choice.shippedFolder.empty())
            why += ", which takes any shipped file it lacks from " + choice.shippedFolder;
        break;
    }
    return "Program folder: " + choice.folder + " (" + why + ")";
}

} // namespace zrm
