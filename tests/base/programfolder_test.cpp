/*
 * Checks how the program's working folder is chosen and made ready, on a small folder tree built
 * anew for each test. chooseProgramFolder turns its inputs into a path, an origin and, for a user
 * data folder, the shipped folder to copy from. prepareProgramFolder then takes that choice,
 * creates and fills the folder or only checks it, and reports through its return value and a
 * problems text. As the inputs are passed in, the tests need not change the environment variables
 * of the process.
 */
#include "base/programfolder.h"

#include "tests/support.h"
#include "tests/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zrm {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the text is in the file before the
// caller goes on.
void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The tree holds both situations: a build folder with ZRM.inf in it, which can serve as the
// program folder itself, and an installed prefix whose bin folder is empty and whose files lie in
// share/zrm. The folder sub is there to show that folders are not copied.
class ProgramFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root = test::makeTempFolder("zrm-programfolder");
        fs::create_directories(m_root / "build");
        writeFile(m_root / "build" / "ZRM.inf", "inf");
        fs::create_directories(m_root / "prefix" / "bin");
        fs::create_directories(m_root / "prefix" / "share" / "zrm" / "sub");
        // Each text names its own file, so a copy under the wrong name would show.
        for (const char* name : {"ZRM.inf", "ZRM.hlp", "logo.gif", "ZRM.ini"})
            writeFile(m_root / "prefix" / "share" / "zrm" / name, std::string("shipped ") + name);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Leaves the inputs for --home and ZRM_HOME empty, and bin holds no ZRM.inf, so the choice
    // falls through to the user data folder: below dataHome if that is given, otherwise below
    // userHome.
    ProgramFolderChoice installed(const std::string& dataHome, const std::string& userHome) {
        ProgramFolderInputs inputs;
        inputs.executableFolder = (m_root / "prefix" / "bin").string();
        inputs.shippedFolder = (m_root / "prefix" / "share" / "zrm").string();
        inputs.dataHome = dataHome;
        inputs.userHome = userHome;
        return chooseProgramFolder(inputs);
    }

    fs::path m_root;
};

TEST_F(ProgramFolderTest, RuleTakesTheFirstThatApplies) {
    const std::string build = (m_root / "build").string();
    const std::string bin = (m_root / "prefix" / "bin").string();
    const std::string shipped = (m_root / "prefix" / "share" / "zrm").string();
    struct Case {
        const char* what;
        // Filled by position: --home, ZRM_HOME, executable folder, XDG_DATA_HOME, home folder,
        // shipped folder. Reordering the members of ProgramFolderInputs would change what the
        // cases test.
        ProgramFolderInputs inputs;
        // Trailing slashes are dropped, so /opt/m// gives /opt/m. XDG_DATA_HOME gets zrm appended,
        // so /data/ gives /data/zrm.
        std::string folder;
        ProgramFolderOrigin origin;
    };
    const Case cases[] = {
        {"--home before all",
         {"/opt/m//", "/env", build, "/data", "/home/u", shipped},
         "/opt/m",
         ProgramFolderOrigin::HomeOption},
        {"then ZRM_HOME",
         {"", "/env/", build, "/data", "/home/u", shipped},
         "/env",
         ProgramFolderOrigin::HomeVariable},
        {"then a build folder",
         {"", "", build + "/", "/data", "/home/u", shipped},
         build,
         ProgramFolderOrigin::ExecutableFolder},
        {"installed: XDG_DATA_HOME",
         {"", "", bin, "/data/", "/home/u", shipped},
         "/data/zrm",
         ProgramFolderOrigin::UserDataFolder},
        {"relative XDG_DATA_HOME is ignored",
         {"", "", bin, "data", "/home/u/", shipped},
         "/home/u/.local/share/zrm",
         ProgramFolderOrigin::UserDataFolder},
        {"no XDG_DATA_HOME",
         {"", "", bin, "", "/home/u", shipped},
         "/home/u/.local/share/zrm",
         ProgramFolderOrigin::UserDataFolder},
        {"no executable folder",
         {"", "", "", "", "/home/u", ""},
         "/home/u/.local/share/zrm",
         ProgramFolderOrigin::UserDataFolder},
    };
    for (const Case& c : cases) {
        const ProgramFolderChoice choice = chooseProgramFolder(c.inputs);
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        EXPECT_EQ(choice.origin, c.origin) << c.what;
        const bool seeded = c.origin == ProgramFolderOrigin::UserDataFolder;
        // Only a user data folder is filled with copies, so for the other origins the shipped
        // folder comes back empty even though the input named one.
        EXPECT_EQ(choice.shippedFolder, seeded ? c.inputs.shippedFolder : "") << c.what;
    }
}

TEST_F(ProgramFolderTest, ReadOnlyBuildFolderIsNotUsed) {
    // Root may write in spite of the permission bits, so the check needs an ordinary user.
    if (test::rerunAsUnprivilegedUser())
        return;
    // ZRM.inf is still there, so the missing write permission alone rules the folder out.
    fs::permissions(m_root / "build", fs::perms::owner_write, fs::perm_options::remove);
    ProgramFolderInputs inputs;
    inputs.executableFolder = (m_root / "build").string();
    inputs.userHome = "/home/u";
    EXPECT_EQ(chooseProgramFolder(inputs).origin, ProgramFolderOrigin::UserDataFolder);
    // TearDown could not delete the file in the folder without this.
    fs::permissions(m_root / "build", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ProgramFolderTest, FirstStartCreatesAndSeedsTheUserFolder) {
    // The folder home does not exist yet, so the whole path below m_root has to be created.
    const ProgramFolderChoice choice = installed("", (m_root / "home").string());
    std::string problems;
    ASSERT_TRUE(prepareProgramFolder(choice, problems)) << problems;
    EXPECT_EQ(problems, "");
    const fs::path folder = m_root / "home" / ".local" / "share" / "zrm";
    EXPECT_EQ(choice.folder, folder.string());
    for (const char* name : {"ZRM.inf", "ZRM.hlp", "logo.gif", "ZRM.ini"})
        EXPECT_EQ(readFile(folder / name), std::string("shipped ") + name) << name;
    EXPECT_FALSE(fs::exists(folder / "sub")) << "only files are shipped";
}

TEST_F(ProgramFolderTest, LaterStartsAddOnlyWhatIsMissing) {
    const ProgramFolderChoice choice = installed((m_root / "xdg").string(), "");
    const fs::path folder = m_root / "xdg" / "zrm";
    fs::create_directories(folder / "data");
    writeFile(folder / "ZRM.ini", "[ZRM]\nCOM=2\n");
    writeFile(folder / "data" / "ZRM.000", "recording");
    // The link points to nothing. A check that follows links would call logo.gif missing, and a
    // copy through the link would then create the file nowhere.
    fs::create_symlink(m_root / "nowhere", folder / "logo.gif");

    std::string problems;
    ASSERT_TRUE(prepareProgramFolder(choice, problems)) << problems;
    EXPECT_EQ(readFile(folder / "ZRM.ini"), "[ZRM]\nCOM=2\n");
    EXPECT_EQ(readFile(folder / "data" / "ZRM.000"), "recording");
    EXPECT_TRUE(fs::is_symlink(folder / "logo.gif"));
    EXPECT_FALSE(fs::exists(m_root / "nowhere")) << "a link's target is not written either";
    EXPECT_EQ(readFile(folder / "ZRM.inf"), "shipped ZRM.inf");

    // Filling is not tied to the first start: a shipped file that was deleted comes back at the
    // next call.
    fs::remove(folder / "ZRM.hlp");
    ASSERT_TRUE(prepareProgramFolder(choice, problems)) << problems;
    EXPECT_EQ(readFile(folder / "ZRM.hlp"), "shipped ZRM.hlp");
}

TEST_F(ProgramFolderTest, FoldersGivenByTheUserAreLeftAlone) {
    const fs::path missing = m_root / "missing";
    const fs::path file = m_root / "prefix" / "share" / "zrm" / "ZRM.inf";
    struct Case {
        fs::path folder;
        ProgramFolderOrigin origin;
        std::string problem;
    };
    const Case cases[] = {
        {m_root / "build", ProgramFolderOrigin::HomeOption, ""},
        {missing, ProgramFolderOrigin::HomeOption,
         "The program folder " + missing.string() + " given by --home does not exist."},
        {missing, ProgramFolderOrigin::HomeVariable,
         "The program folder " + missing.string() + " given by $ZRM_HOME does not exist."},
        {file, ProgramFolderOrigin::HomeOption,
         "The program folder " + file.string() + " given by --home is not a folder."},
    };
    for (const Case& c : cases) {
        // Built by hand with an empty shipped folder, so that origin and path can be paired
        // freely.
        const ProgramFolderChoice choice{c.folder.string(), c.origin, {}};
        EXPECT_EQ(programFolderProblem(choice), c.problem);
        std::string problems;
        // Success goes with an empty problem text, and both functions must give the same wording.
        EXPECT_EQ(prepareProgramFolder(choice, problems), c.problem.empty());
        EXPECT_EQ(problems, c.problem);
        EXPECT_FALSE(fs::exists(missing)) << "--home and ZRM_HOME are never created";
    }
}

// Neither $HOME nor an account entry: the working directory must not take
// the place of the home folder.
TEST_F(ProgramFolderTest, NoHomeFolderIsRefused) {
    const fs::path work = m_root / "work";
    fs::create_directories(work);
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process. It is set back before the checks, so
    // that TearDown does not remove the folder the process stands in.
    fs::current_path(work);
    const ProgramFolderChoice choice = installed("", "");
    std::string problems;
    const bool ready = prepareProgramFolder(choice, problems);
    fs::current_path(before);

    EXPECT_FALSE(ready);
    EXPECT_EQ(problems, "There is no program folder: $HOME is not set and the user account names "
                        "no home folder. Give one with --home DIR or $ZRM_HOME.");
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_EQ(describeProgramFolder(choice),
              "Program folder: none ($HOME is not set and the user account names no home folder)");
    EXPECT_EQ(installed("/data", "").folder, "/data/zrm") << "XDG_DATA_HOME needs no home";
}

TEST_F(ProgramFolderTest, FolderThatCannotBeCreatedIsReported) {
    // A plain file in the place of a parent folder makes the creation fail for root as well, so no
    // change of user is needed.
    writeFile(m_root / "home", "a file where the home folder should be");
    const ProgramFolderChoice choice = installed("", (m_root / "home").string());
    std::string problems;
    EXPECT_FALSE(prepareProgramFolder(choice, problems));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the reason after it open.
    EXPECT_EQ(problems.rfind("Cannot create the program folder " + choice.folder + ": ", 0), 0u)
        << problems;
}

TEST_F(ProgramFolderTest, MissingShippedFolderLeavesAnEmptyFolder) {
    ProgramFolderInputs inputs;
    inputs.executableFolder = (m_root / "prefix" / "bin").string();
    inputs.shippedFolder = (m_root / "elsewhere").string();
    inputs.userHome = (m_root / "home").string();
    std::string problems;
    const ProgramFolderChoice choice = chooseProgramFolder(inputs);
    // With nothing to copy from, the call still succeeds, as the user folder itself could be
    // created.
    EXPECT_TRUE(prepareProgramFolder(choice, problems));
    EXPECT_TRUE(fs::is_empty(choice.folder));
}

} // namespace
} // namespace zrm
