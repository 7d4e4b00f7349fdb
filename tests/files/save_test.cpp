#include "files/savepaths.h"

#include "files/opencommand.h"
#include "files/recorder.h"
#include "files/savecommand.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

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
using namespace std::chrono;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The files a user sees: the data folder's hidden bookkeeping (its lock, the
// mark of an unsaved recording) is not listed.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!entry.path().filename().string().starts_with('.'))
            found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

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

TEST(SavePaths, WorkingLogNames) {
    for (const char* name : {"zrm.abc", "ZRM.000", "/any/folder/Zrm.x", "ZRM", "/a/zRm", "ZRM.a.b"})
        EXPECT_TRUE(isWorkingLogName(name)) << name;
    for (const char* name : {"ZRMX.000", "myZRM.000", "/ZRM.d/test.000", "ZR.M", "/a/ZRM/x.000"})
        EXPECT_FALSE(isWorkingLogName(name)) << name;
}

class SaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root = test::makeTempFolder("zrm-save");
        m_data = m_root / "program" / "data";
        m_out = m_root / "out";
        fs::create_directories(m_data);
        fs::create_directories(m_out);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A finished run whose last working file is ZRM.<last>.
    void makeRecording(int last) {
        for (int n = 0; n <= last; ++n)
            writeText(workingFile(n), "part " + std::to_string(n));
        m_samples.LogFileNumber = static_cast<std::int16_t>(last);
        m_samples.RecordingUnsaved = true;
    }

    fs::path workingFile(int n) const { return numberedPartPath((m_data / "ZRM").string(), n); }

    SaveResult save(const fs::path& chosen, bool answer = true) {
        return saveRecording(m_samples, m_data.string(), chosen.string(), [this, answer] {
            ++m_questions;
            return answer;
        });
    }

    fs::path m_root, m_data, m_out;
    Samples m_samples;
    int m_questions = 0;
};

TEST_F(SaveTest, MakeFolderPathCreatesOnlyTheMissingFolders) {
    writeText(m_out / "keep", "kept");
    EXPECT_EQ(MakeFolderPath((m_out / "a" / "b").string()), "");
    EXPECT_TRUE(fs::is_directory(m_out / "a" / "b"));
    EXPECT_EQ(fileText(m_out / "keep"), "kept");
    EXPECT_EQ(MakeFolderPath((m_out / "a" / "b").string() + "/"), "");

    const std::string message = MakeFolderPath((m_out / "keep" / "sub").string());
    EXPECT_TRUE(message.starts_with("Cannot create folder " + (m_out / "keep").string() + ": "))
        << message;
}

TEST_F(SaveTest, CopiesNumberedPartsIntoNewFoldersAndRemovesTheWorkingFiles) {
    makeRecording(2);
    writeText(m_data / "notes.txt", "mine");
    writeText(m_data / "ZRM.notes", "mine too");
    writeText(workingFile(1), "\"ZRM log file!!!\"\r\n1,\"\",\" 1\",\"V\",\"t\"\r\n"
                              "2,\"\",\" 2\",\"V\",\"t\"\r\n");
    writeText(workingFile(2), "\"ZRM log file!!!\"\r\n1,\"\",\" 3\",\"V\",\"t\"");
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
    EXPECT_EQ(names(m_data), (std::vector<std::string>{"ZRM.notes", "notes.txt"}));
    EXPECT_FALSE(m_samples.RecordingUnsaved);
    EXPECT_EQ(m_questions, 0);
}

TEST_F(SaveTest, WorkingLogNamesAreRefusedAndTheRecordingStaysUnsaved) {
    makeRecording(1);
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
    EXPECT_EQ(m_questions, 0);
}

TEST_F(SaveTest, OverwriteDeletesOnlyTheNumberedPartsOfTheOlderRecording) {
    makeRecording(1);
    for (const char* name :
         {"test.000", "test.001", "test.005", "test.docx", "test.dat", "other.000", "test.000.bak"})
        writeText(m_out / name, std::string("old ") + name);

    EXPECT_EQ(save(m_out / "test.000", false).status, SaveStatus::Declined);
    EXPECT_EQ(fileText(m_out / "test.000"), "old test.000");
    EXPECT_EQ(names(m_out).size(), 7u);
    EXPECT_EQ(names(m_data).size(), 2u);
    EXPECT_TRUE(m_samples.RecordingUnsaved);

    EXPECT_EQ(save(m_out / "test.000", true).status, SaveStatus::Saved);
    EXPECT_EQ(m_questions, 2);
    EXPECT_EQ(names(m_out), (std::vector<std::string>{"other.000", "test.000", "test.000.bak",
                                                      "test.001", "test.dat", "test.docx"}));
    EXPECT_EQ(fileText(m_out / "test.000"), "part 0");
    EXPECT_EQ(fileText(m_out / "test.001"), "part 1");
    EXPECT_EQ(fileText(m_out / "test.docx"), "old test.docx");
}

TEST_F(SaveTest, AnOlderNumberedPartIsNotReplacedWithoutAsking) {
    makeRecording(0);
    writeText(m_out / "test.000", "older recording");

    EXPECT_EQ(save(m_out / "test.dat", false).status, SaveStatus::Declined);

    EXPECT_EQ(m_questions, 1);
    EXPECT_EQ(fileText(m_out / "test.000"), "older recording");
}

TEST_F(SaveTest, FailuresNameTheFileAndKeepTheWorkingFiles) {
    makeRecording(2);
    fs::remove(workingFile(1));

    SaveResult result = save(m_out / "test.000");

    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_TRUE(result.message.starts_with("Cannot copy " + workingFile(1).string() + " to " +
                                           (m_out / "test.001").string() + ": "))
        << result.message;
    EXPECT_EQ(names(m_data), (std::vector<std::string>{"ZRM.000", "ZRM.002"}));
    EXPECT_TRUE(m_samples.RecordingUnsaved);

    writeText(workingFile(1), "part 1");
    writeText(m_root / "file", "");
    result = save(m_root / "file" / "sub" / "test.000");
    EXPECT_EQ(result.status, SaveStatus::Failed);
    EXPECT_TRUE(result.message.starts_with("Cannot create folder " + (m_root / "file").string()))
        << result.message;
    EXPECT_EQ(names(m_data).size(), 3u);
    EXPECT_TRUE(m_samples.RecordingUnsaved);
}

// The command as the main window runs it, over a real recorder.
class SaveCommandTest : public SaveTest {
  protected:
    void SetUp() override {
        SaveTest::SetUp();
        m_state.context.settings.ProgramFolder = (m_root / "program").string();
        m_state.context.settings.BufferSize = 2;
        const std::size_t length = 3;
        m_state.samples.SampleValues.assign(length, 0.0);
        m_state.samples.SampleTimes.assign(length, DateTime{});
        m_state.samples.SampleAC.assign(length, 0);
        m_state.samples.SampleUnits.assign(length, FixedText<5>{});
        m_command.setFileChooser([this](const QString& folder) {
            ++m_dialogs;
            m_folders.push_back(folder);
            return m_chosen;
        });
        m_command.setStatusHandler([this](const QString& text) { m_status.push_back(text); });
        m_command.setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
        m_command.setQuestionHandler([this](const QString& text) {
            m_messages.push_back(text);
            return true;
        });
    }

    // Three records with "Continue" not ticked: ZRM.000 full, ZRM.001 open.
    void record() {
        ASSERT_EQ(m_recorder.StartLogFiles(), "");
        m_state.reading.UnitText = "V";
        for (int i = 0; i < 3; ++i) {
            m_state.reading.LastValue = i;
            m_state.run.OneSampleRequest = true;
            ASSERT_EQ(m_recorder.RecordSample(false, local_days{2026y / 1 / 2} + seconds{i}),
                      RecordOutcome::Written);
        }
        m_recorder.EndLogFiles(false);
        ASSERT_FALSE(m_state.samples.LogFileClosed);
    }

    AppContext m_context;

    MeterState m_state{m_context};
    RecordingViews m_views;
    Recorder m_recorder{m_state, m_views};
    SaveCommand m_command{m_state, m_recorder, nullptr};
    QString m_chosen;
    int m_dialogs = 0;
    std::vector<QString> m_folders; // where the file dialog opened
    std::vector<QString> m_messages;
    std::vector<QString> m_status;
};

TEST_F(SaveCommandTest, SavesOnceWithTheWorkingFileClosedFirst) {
    record();
    const std::string part1 = fileText(workingFile(1));
    m_chosen = QString::fromStdString((m_out / "run.dat").string());

    EXPECT_TRUE(m_command.run());

    EXPECT_TRUE(m_state.samples.LogFileClosed);
    EXPECT_EQ(names(m_out), (std::vector<std::string>{"run.000", "run.001"}));
    EXPECT_EQ(fileText(m_out / "run.001"), part1);
    EXPECT_TRUE(names(m_data).empty());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_status, (std::vector<QString>{
                            QStringLiteral("Saved 3 records as %1")
                                .arg(QString::fromStdString((m_out / "run.000").string()))}));

    EXPECT_FALSE(m_command.run());
    EXPECT_EQ(m_dialogs, 1);
}

TEST_F(SaveCommandTest, TheDialogOpensAtHomeThenWhereTheLastSaveWent) {
    record();
    m_chosen.clear(); // cancelled: nothing saved, nothing remembered
    EXPECT_FALSE(m_command.run());
    m_chosen = QString::fromStdString((m_out / "run.000").string());
    EXPECT_TRUE(m_command.run());
    record();
    m_chosen = QString::fromStdString((m_out / "next.000").string());
    EXPECT_TRUE(m_command.run());
    const QString out = QString::fromStdString(m_out.string());
    EXPECT_EQ(m_folders, (std::vector<QString>{QDir::homePath(), QDir::homePath(), out}));
}

TEST_F(SaveCommandTest, NothingToSaveAsksForNoName) {
    m_state.samples.RecordingUnsaved = true;
    m_command.run();
    record();
    m_state.samples.RecordingUnsaved = false;
    m_command.run();
    EXPECT_EQ(m_dialogs, 0);
}

TEST_F(SaveCommandTest, ReservedNameAndOverwriteQuestion) {
    record();
    m_chosen = QString::fromStdString((m_out / "ZRM.000").string());
    m_command.run();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("\"ZRM.\"")));
    EXPECT_TRUE(m_state.samples.RecordingUnsaved);

    writeText(m_out / "run.000", "older");
    m_chosen = QString::fromStdString((m_out / "run.000").string());
    m_command.run();
    EXPECT_EQ(m_dialogs, 2);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1], QStringLiteral("Overwrite file?"));
    EXPECT_FALSE(m_state.samples.RecordingUnsaved);
    EXPECT_EQ(names(m_out), (std::vector<std::string>{"run.000", "run.001"}));
}

TEST_F(SaveCommandTest, OpeningAWorkingFileLeavesItForALaterSave) {
    record();
    m_recorder.EndLogFiles(true);
    RecordingViews views;
    OpenCommand open(m_state, m_recorder, views, nullptr);

    open.openFile(QString::fromStdString(workingFile(0).string()));
    QEventLoop loop;
    QObject::connect(&open, &OpenCommand::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_FALSE(open.isReading());
    EXPECT_EQ(m_state.samples.FileRecordCount, 2);

    m_chosen = QString::fromStdString((m_out / "run.000").string());
    m_command.run();
    EXPECT_EQ(names(m_out), (std::vector<std::string>{"run.000", "run.001"}));
    EXPECT_TRUE(names(m_data).empty());
}

} // namespace
} // namespace zrm
