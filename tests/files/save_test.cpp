/*
 * Checks how a recording's working files are copied to a name the user chose, and the path helpers
 * behind that. A save strips the extension from the chosen path, refuses the working files' own
 * name, asks before replacing older parts, creates the folders and copies each working file to a
 * numbered part. The working files are deleted and RecordingUnsaved is cleared only when the whole
 * save succeeds; a refusal, a declined question or a failure leaves both as they were. The shared
 * fixture supplies the folders, the recording and a count of the questions asked.
 */
#include "files/savepaths.h"

#include "tests/files/savefixture.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using test::fileText;
using test::names;
using test::SaveTest;
using test::writeText;
using namespace std::chrono;

// Spaces around the path are trimmed, and the extension starts at the first dot of the last
// component: "/a/my.data.file" becomes "/a/my", while the dot in "/a.b/test" is left alone. A path
// without a slash is returned whole as its own folder, and a file directly below the root gives an
// empty one.
TEST(SavePaths, StripExtensionAndFolderOfPath) {
    struct {
        const char* path;
        const char* stripped;
        const char* folder;
    } const cases[] = {
        {"/a/test.000", "/a/test", "/a"},
        {"/a/test.dat", "/a/test", "/a"},
        {"/a/my.data.file", "/a/my", "/a"},
        {"/a.b/test", "/a.b/test", "/a.b"},
        {"/a/.hidden", "/a/", "/a"},
        {"test.000", "test", "test.000"},
        {"  /x/y.z  ", "/x/y", "/x"},
        {"/test.000", "/test", ""},
        {"", "", ""},
        {"   ", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripExtension(c.path), c.stripped) << c.path;
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(numberedPartPath("/a/test", 7), "/a/test.007");
}

// The file name up to its first dot decides, in upper or lower case and with or without an
// extension. Folder names and longer names that merely contain ZRM don't count.
TEST(SavePaths, WorkingLogNames) {
    for (const char* name : {"zrm.abc", "ZRM.000", "/any/folder/Zrm.x", "ZRM", "/a/zRm", "ZRM.a.b"})
        EXPECT_TRUE(isWorkingLogName(name)) << name;
    for (const char* name : {"ZRMX.000", "myZRM.000", "/ZRM.d/test.000", "ZR.M", "/a/ZRM/x.000"})
        EXPECT_FALSE(isWorkingLogName(name)) << name;
}

TEST_F(SaveTest, MakeFolderPathCreatesOnlyTheMissingFolders) {
    writeText(m_out / "keep", "kept");
    EXPECT_EQ(MakeFolderPath((m_out / "a" / "b").string()), "");
    EXPECT_TRUE(fs::is_directory(m_out / "a" / "b"));
    EXPECT_EQ(fileText(m_out / "keep"), "kept");
    // A path that already exists, even with a trailing slash, is a success and not an error.
    EXPECT_EQ(MakeFolderPath((m_out / "a" / "b").string() + "/"), "");

    // The message names "keep", the component that is a file and blocks the path, rather than the
    // full path asked for.
    const std::string message = MakeFolderPath((m_out / "keep" / "sub").string());
    EXPECT_TRUE(message.starts_with("Cannot create folder " + (m_out / "keep").string() + ": "))
        << message;
}

TEST_F(SaveTest, CopiesNumberedPartsIntoNewFoldersAndRemovesTheWorkingFiles) {
    makeRecording(2);
    writeText(m_data / "notes.txt", "mine");
    writeText(m_data / "ZRM.notes", "mine too");
    // Gives parts 1 and 2 real record lines: two in the first and one in the second, whose line
    // end is left out on purpose. Headers don't count, which makes 3 records.
    writeText(workingFile(1), "\"ZRM log file!!!\"\r\n1,\"\",\" 1\",\"V\",\"t\"\r\n"
                              "2,\"\",\" 2\",\"V\",\"t\"\r\n");
    writeText(workingFile(2), "\"ZRM log file!!!\"\r\n1,\"\",\" 3\",\"V\",\"t\"");
    // Read before the save, because a successful save deletes the working files.
    std::vector<std::string> parts;
    for (int n = 0; n <= 2; ++n)
        parts.push_back(fileText(workingFile(n)));
    const fs::path target = m_out / "a" / "b";

    const SaveResult result = save(target / "test.000");

    EXPECT_EQ(result.status, SaveStatus::Saved);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.records, 3) << "a last line without its line end counts";
    EXPECT_EQ(result.firstPart, (target / "test.000").string());
    EXPECT_EQ(names(target), (std::vector<std::string>{"test.000", "test.001", "test.002"}));
    for (int n = 0; n <= 2; ++n)
        EXPECT_EQ(fileText(numberedPartPath((target / "test").string(), n)), parts[n]);
    // Only numbered working files are removed; ZRM.notes shares the prefix but has no number.
    EXPECT_EQ(names(m_data), (std::vector<std::string>{"ZRM.notes", "notes.txt"}));
    EXPECT_FALSE(m_samples.RecordingUnsaved);
    EXPECT_EQ(m_questions, 0);
}

TEST_F(SaveTest, WorkingLogNamesAreRefusedAndTheRecordingStaysUnsaved) {
    makeRecording(1);
    // Covers both a foreign folder and the data folder itself, where a copy would meet its own
    // source.
    for (const fs::path& chosen : {m_out / "zrm.abc", m_out / "ZRM.000", m_data / "ZRM.000",
                                   m_data / "Zrm.001", m_out / "ZRM"}) {
        SCOPED_TRACE(chosen.string());
        const SaveResult result = save(chosen);
        EXPECT_EQ(result.status, SaveStatus::ReservedName);
        EXPECT_NE(result.message.find("\"ZRM.\""), std::string::npos);
        EXPECT_TRUE(names(m_out).empty());
        EXPECT_EQ(names(m_data), (std::vector<std::string>{"ZRM.000", "ZRM.001"}));
        EXPECT_EQ(fileText(workingFile(1)), "part 1");
        EXPECT_TRUE(m_samples.RecordingUnsaved);
    }
    // The name is checked before the question about overwriting, so the user is never asked about
    // a name that can't be used.
    EXPECT_EQ(m_questions, 0);
}

TEST_F(SaveTest, OverwriteDeletesOnlyTheNumberedPartsOfTheOlderRecording) {
    makeRecording(1);
    for (const char* name :
         {"test.000", "test.001", "test.005", "test.docx", "test.dat", "other.000", "test.000.bak"})
        writeText(m_out / name, std::string("old ") + name);

    // The second argument is the answer to the overwrite question. Declining leaves all seven
    // older files and both working files in place.
    EXPECT_EQ(save(m_out / "test.000", false).status, SaveStatus::Declined);
    EXPECT_EQ(fileText(m_out / "test.000"), "old test.000");
    EXPECT_EQ(names(m_out).size(), 7u);
    EXPECT_EQ(names(m_data).size(), 2u);
    EXPECT_TRUE(m_samples.RecordingUnsaved);

    EXPECT_EQ(save(m_out / "test.000", true).status, SaveStatus::Saved);
    EXPECT_EQ(m_questions, 2);
    // The old test.005 is gone although the new recording ends at 001; otherwise it would look
    // like a later part of it. Names without a three-digit ending, such as test.docx and
    // test.000.bak, are kept.
    EXPECT_EQ(names(m_out), (std::vector<std::string>{"other.000", "test.000", "test.000.bak",
                                                      "test.001", "test.dat", "test.docx"}));
    EXPECT_EQ(fileText(m_out / "test.000"), "part 0");
    EXPECT_EQ(fileText(m_out / "test.001"), "part 1");
    EXPECT_EQ(fileText(m_out / "test.docx"), "old test.docx");
}

TEST_F(SaveTest, AnOlderNumberedPartIsNotReplacedWithoutAsking) {
    makeRecording(0);
    writeText(m_out / "test.000", "older recording");

    // The chosen test.dat doesn't exist, but the save would write test.000. The question therefore
    // has to depend on the numbered parts and not on the name as typed.
    EXPECT_EQ(save(m_out / "test.dat", false).status, SaveStatus::Declined);

    EXPECT_EQ(m_questions, 1);
    EXPECT_EQ(fileText(m_out / "test.000"), "older recording");
}

TEST_F(SaveTest, FailuresNameTheFileAndKeepTheWorkingFiles) {
    makeRecording(2);
    // Taking away the middle file lets part 0 be copied before part 1 fails, so the save stops
    // halfway.
    fs::remove(workingFile(1));

    SaveResult result = save(m_out / "test.000");

    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_TRUE(result.message.starts_with("Cannot copy " + workingFile(1).string() + " to " +
                                           (m_out / "test.001").string() + ": "))
        << result.message;
    // ZRM.000 is still there although its copy succeeded: deletion waits until all parts are
    // copied, so the save can be tried again.
    EXPECT_EQ(names(m_data), (std::vector<std::string>{"ZRM.000", "ZRM.002"}));
    EXPECT_TRUE(m_samples.RecordingUnsaved);

    writeText(workingFile(1), "part 1");
    // A plain file in the place of a folder makes the save fail before any part is copied.
    writeText(m_root / "file", "");
    result = save(m_root / "file" / "sub" / "test.000");
    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_TRUE(result.message.starts_with("Cannot create folder " + (m_root / "file").string()))
        << result.message;
    EXPECT_EQ(names(m_data).size(), 3u);
    EXPECT_TRUE(m_samples.RecordingUnsaved);
}

} // namespace
} // namespace zrm
