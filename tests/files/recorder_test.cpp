/*
 * Drives a Recorder in a temporary program folder and compares its log files, the shared sample
 * state and the calls to the views after each step. StartLogFiles resets the counters and opens
 * ZRM.000; RecordSample then appends a line, fills the sample buffers, reports to the views and
 * opens the next numbered file once BufferSize records are in. EndLogFiles(true) or a failure sets
 * LogFileClosed, after which records are skipped until a start succeeds. A fake view logs its
 * calls, and a recorder subclass replaces the opening of files to bring about disk errors.
 */
#include "files/recorder.h"
#include "files/samplebuffers.h"
#include "files/unsavedrecording.h"
#include "tests/meter/lcdreading.h"

#include "meter/packet.h"

#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using test::fileText;
using namespace std::chrono;

using test::at;

// One moment with two spellings: the file line has "12/5/2026 3:04:05 PM", without leading zeros,
// and the list row has "12/05 15:04:05". An afternoon hour and one-digit fields make a mix-up of
// the two formats visible.
const DateTime kAfternoon = at(2026, 12, 5, 15, 4, 5);
// The first line of each log file. It ends with CR LF like the records, so expected file contents
// can be built by plain appending.
const std::string kHeader = "\"ZRM log file!!!\"\r\n";

// Every call in order: "clear", "repaint", "row <text>", "plot <n>".
class FakeViews : public RecordingViews {
  public:
    void clearList() override { calls.push_back("clear"); }
    void addListRow(std::string_view tabText) override {
        calls.push_back("row " + std::string(tabText));
    }
    void repaintGraph() override { calls.push_back("repaint"); }
    void plotGraphPoint(std::int32_t n) override { calls.push_back("plot " + std::to_string(n)); }

    std::vector<std::string> calls;
};

// Lets a test decide what opening a log file gives; by default the real open.
class SeamRecorder : public Recorder {
  public:
    using Recorder::Recorder;

    // Follows the contract of ::open: it returns a descriptor, or -1 with errno set, and errno
    // supplies the reason in the recorder's error message.
    std::function<int(const std::string&)> open;
    // The descriptor from the latest open, or -1 after a failed one. A rollover replaces it, so it
    // refers to the newest file. The recorder owns it; a test may redirect it but must not close
    // it.
    int lastFd = -1;

  protected:
    int openLogFile(const std::string& path) override {
        lastFd = open ? open(path) : Recorder::openLogFile(path);
        return lastFd;
    }
};

// The record line numbered n for the fixture's reading of 1.5 V at kAfternoon.
std::string voltLine(int n) {
    return std::to_string(n) + ",\"\",\" 1.5\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n";
}

// The number is right-aligned to two characters, which the fixed space here reproduces for n from
// 1 to 9 only.
std::string voltRow(int n) {
    return "row  " + std::to_string(n) + "\t 1.5 V\t12/05 15:04:05";
}

class RecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = test::makeTempFolder("zrm-recorder");
        m_state.context.settings.ProgramFolder = m_folder.string();
        setBufferSize(1000);
        // The recorder takes the written number from LastValue and judges overload by the meter's
        // value, so both must be set to get a normal 1.5 V record.
        m_state.reading.LastValue = 1.5;
        m_state.reading.meter.value = 1.5;
        m_state.reading.UnitText = "V";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // What Begin does before the recording starts.
    void setBufferSize(std::int32_t size) {
        m_state.context.settings.BufferSize = size;
        // Clears samples of an earlier size, so that a test which changes the size still begins
        // with empty buffers.
        emptySampleBuffers(m_state.samples);
    }

    // Builds the path independently of Recorder::logFilePath, so an error there can't hide itself.
    // Number 7 gives data/ZRM.007.
    fs::path logFile(int number) const {
        char name[16];
        std::snprintf(name, sizeof name, "ZRM.%03d", number);
        return m_folder / "data" / name;
    }

    fs::path m_folder;
    AppContext m_context;
    // The state refers to the context, and the recorder below refers to the state and the views.
    // Members are built in declaration order and destroyed in reverse, so this order keeps the
    // references valid.
    MeterState m_state{m_context};
    FakeViews m_views;
    SeamRecorder m_recorder{m_state, m_views};
};

TEST_F(RecorderTest, StartCreatesFolderAndFileWithHeaderAndEmptiesViews) {
    // Leftovers of an earlier recording, chosen so that each differs from the value a start must
    // set.
    m_state.samples.FileRecordCount = 7;
    m_state.samples.LogFileNumber = 4;
    m_state.samples.LogFileClosed = true;

    EXPECT_EQ(m_recorder.StartLogFiles(), "");

    EXPECT_TRUE(fs::is_directory(m_folder / "data"));
    EXPECT_EQ(fileText(logFile(0)), kHeader);
    EXPECT_EQ(m_state.samples.FileRecordCount, 0);
    EXPECT_EQ(m_state.samples.LogFileNumber, 0);
    EXPECT_FALSE(m_state.samples.LogFileClosed);
    EXPECT_TRUE(m_state.samples.RecordingUnsaved);
    // The list and the graph are emptied by the start itself, before any record arrives.
    EXPECT_EQ(m_views.calls, (std::vector<std::string>{"clear", "repaint"}));
}

// The mark outlives the program: a record that a crash leaves behind is known
// to be unsaved, and a mark that cannot be written records nothing.
TEST_F(RecorderTest, TheFirstRecordMarksTheFolderAndTheNextRecordingClearsTheMark) {
    const fs::path mark = m_folder / "data" / ".unsaved";
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    EXPECT_FALSE(fs::exists(mark)) << "a recording without a record";
    ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
    EXPECT_TRUE(fs::exists(mark));
    // The result is the number of the last log file, here 0 for ZRM.000, and not a success code.
    EXPECT_EQ(unsavedRecordingLastFile((m_folder / "data").string()), 0);

    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    EXPECT_FALSE(fs::exists(mark));

    // The start above removed the mark, so the next first record has to create it again. A folder
    // of the same name makes that creation fail.
    fs::create_directory(mark);
    EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Failed);
    EXPECT_EQ(m_recorder.lastError(), "Cannot create " + mark.string() + ": Is a directory");
    // The mark comes before the record: when it fails, the log still holds just its header and the
    // count stays 0.
    EXPECT_EQ(fileText(logFile(0)), kHeader);
    EXPECT_EQ(m_state.samples.FileRecordCount, 0);
    EXPECT_TRUE(m_state.samples.LogFileClosed);
}

TEST_F(RecorderTest, ADataFolderBelongsToOneRecorderUntilItEnds) {
    const std::string data = (m_folder / "data").string();
    // Held by a pointer so that the test can end this recorder halfway and see the claim released.
    auto first = std::make_unique<Recorder>(m_state, m_views);
    ASSERT_EQ(first->claimDataFolder(), "");
    EXPECT_EQ(first->claimDataFolder(), "") << "a second claim of the holder";
    ASSERT_TRUE(DataFolderLock::holder(data));
    // Both recorders live in this process, so the claim has to tell recorders apart and not merely
    // processes.
    EXPECT_EQ(DataFolderLock::holder(data)->pid, ::getpid());

    // The second recorder has its own context and state; the program folder is what the two have
    // in common, and that alone causes the conflict.
    AppContext otherContext;
    MeterState otherState{otherContext};
    otherState.context.settings.ProgramFolder = m_folder.string();
    Recorder second(otherState, m_views);
    const std::string message = second.claimDataFolder();
    EXPECT_TRUE(message.starts_with(data + " is in use by ")) << message;
    EXPECT_NE(message.find("(process " + std::to_string(::getpid()) + ")"), std::string::npos)
        << message;
    EXPECT_NE(message.find("--home"), std::string::npos) << message;

    // There is no explicit release: destroying the recorder gives the folder up, and the second
    // one can then claim it.
    first.reset();
    EXPECT_FALSE(DataFolderLock::holder(data));
    EXPECT_EQ(second.claimDataFolder(), "");
}

TEST_F(RecorderTest, PathsBelowTheProgramFolder) {
    // The trailing slash must not produce a double slash in the paths built from it.
    m_state.context.settings.ProgramFolder = "/opt/zrm/";
    EXPECT_EQ(m_recorder.dataFolder(), "/opt/zrm/data");
    EXPECT_EQ(m_recorder.logFilePath(7), "/opt/zrm/data/ZRM.007");
    EXPECT_EQ(m_recorder.logFilePath(999), "/opt/zrm/data/ZRM.999");
}

TEST_F(RecorderTest, StartDeletesOnlyTheWorkingLogFiles) {
    const fs::path data = m_folder / "data";
    // A folder with a working file's name has to survive, along with its contents.
    fs::create_directories(data / "ZRM.003");
    for (const char* name : {"ZRM.000", "ZRM.001", "ZRM.999", "ZRM.xyz", "ZRM.", "ZRM.notes",
                             "ZRM.0001", "ZRM.01", "zrm.004", "other.txt", "ZRM.003/ZRM.5"})
        std::ofstream(data / name) << "old";
    std::ofstream(m_folder / "target") << "kept";
    // A symbolic link with a working name is removed as a link, and the file it points to keeps
    // its text.
    fs::create_symlink(m_folder / "target", data / "ZRM.002");

    ASSERT_EQ(m_recorder.StartLogFiles(), "");

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(data))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // A working name is upper-case "ZRM." followed by exactly three digits. So 001, 002 and 999
    // are gone, while ZRM.01, ZRM.0001 and zrm.004 stay. ZRM.000 is in the list because the start
    // created it anew, as its header shows below.
    EXPECT_EQ(left, (std::vector<std::string>{"ZRM.", "ZRM.000", "ZRM.0001", "ZRM.003", "ZRM.01",
                                              "ZRM.notes", "ZRM.xyz", "other.txt", "zrm.004"}));
    EXPECT_EQ(fileText(logFile(0)), kHeader);
    EXPECT_EQ(fileText(data / "ZRM.notes"), "old");
    EXPECT_EQ(fileText(data / "ZRM.003/ZRM.5"), "old");
    EXPECT_EQ(fileText(m_folder / "target"), "kept");
}

TEST_F(RecorderTest, RecordFieldsAndListRows) {
    const std::int32_t ac = lcdFlag(LcdBit::Ac);
    struct {
        const char* name;
        // The text and its sign come from lastValue, overload from reading. In "ac negative" the
        // meter reads -250 but -0.25 is written; in "overload negative" the reading is a positive
        // 99999, yet the result is "-0L" because lastValue is below zero. The limit is exclusive:
        // 9999 is still a number, -9999.5 is an overload.
        double lastValue, reading;
        // Only the AC bit puts "AC" into the record. The case with ~ac sets all the other bits and
        // must leave the field empty.
        std::int32_t flags;
        const char* unit;
        const char* line; // without the time field and the line end
        const char* row;  // without the time cell
    } const cases[] = {
        {"plain", 1.5, 1.5, 0, "V", "1,\"\",\" 1.5\",\"V\"", " 1\t 1.5 V"},
        {"ac negative", -0.25, -250, ac, "mV", "1,\"AC\",\"-0.25\",\"mV\"", " 1\tAC -0.25 mV"},
        {"other flags are not AC", 2, 2, ~ac, "A", "1,\"\",\" 2\",\"A\"", " 1\t 2 A"},
        {"exactly 9999", 9999, 9999, 0, "mV", "1,\"\",\" 9999\",\"mV\"", " 1\t 9999 mV"},
        {"exactly -9999", -9999, -9999, 0, "mV", "1,\"\",\"-9999\",\"mV\"", " 1\t-9999 mV"},
        {"overload", 9999999999999, 99999, 0, "V", "1,\"\",\" 0L\",\"V\"", " 1\t 0L V"},
        {"overload negative", -9999999999999, 99999, ac, "V", "1,\"AC\",\"-0L\",\"V\"",
         " 1\tAC -0L V"},
        {"just over 9999", -10, -9999.5, 0, "V", "1,\"\",\"-0L\",\"V\"", " 1\t-0L V"},
        {"six-character unit", 3, 3, 0, "abcdef", "1,\"\",\" 3\",\"abcdef\"", " 1\t 3 abcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new start for each case brings the record number back to 1 and leaves one line in the
        // file, so the cases don't depend on each other.
        ASSERT_EQ(m_recorder.StartLogFiles(), "");
        m_views.calls.clear();
        m_state.reading.LastValue = c.lastValue;
        m_state.reading.meter = test::lcdReading(c.flags, c.reading);

        m_state.reading.UnitText = c.unit;

        ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);

        EXPECT_EQ(fileText(logFile(0)), kHeader + c.line + ",\"12/5/2026 3:04:05 PM\"\r\n");
        // lastSample() has to carry enough to rebuild the line exactly, so formatting it again
        // with recordLine must give the file's own text.
        const RecordedSample& last = m_recorder.lastSample();
        EXPECT_EQ(kHeader + recordLine(last.number, last.ac, last.value, last.overload, last.unit,
                                       last.time),
                  fileText(logFile(0)));
        EXPECT_EQ(m_views.calls, (std::vector<std::string>{
                                     std::string("row ") + c.row + "\t12/05 15:04:05", "plot 1"}));
        const Samples& samples = m_state.samples;
        EXPECT_EQ(samples.FileRecordCount, 1);
        // Buffers are indexed by record number, so the first sample is at 1 and slot 0 holds no
        // sample.
        EXPECT_EQ(samples.SampleValues[1], c.lastValue);
        EXPECT_EQ(samples.SampleTimes[1], kAfternoon);
        EXPECT_EQ(samples.SampleAC[1], c.flags == ac ? 1 : 0);
        // The buffer keeps five characters of the unit, while the file line and the list row show
        // it whole.
        EXPECT_EQ(samples.SampleUnits[1], FixedText<5>(c.unit));
    }
    // The last case, "abcdef", is still in the buffer after the loop and shows the cut.
    EXPECT_EQ(m_state.samples.SampleUnits[1].str(), "abcde");
}

TEST_F(RecorderTest, EachRecordIsInTheFileWhenRecordSampleReturns) {
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    std::string expected = kHeader;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
        expected += voltLine(n);
        // The file is read while the recorder still has it open, so a line held back in a write
        // buffer would fail here.
        EXPECT_EQ(fileText(logFile(0)), expected) << "after record " << n;
    }
}

TEST_F(RecorderTest, RolloverOpensTheNextFileAtOnceAndEmptiesViewsAtItsFirstRecord) {
    setBufferSize(3);
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    m_views.calls.clear();
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);

    // The third record reaches the size of 3, so that same call also opens ZRM.001 and writes its
    // header.
    EXPECT_EQ(fileText(logFile(0)), kHeader + voltLine(1) + voltLine(2) + voltLine(3));
    EXPECT_EQ(fileText(logFile(1)), kHeader);
    EXPECT_EQ(m_state.samples.LogFileNumber, 1);
    // The file number has moved on but the count still says 3, and the views keep the full file's
    // samples until the next record arrives.
    EXPECT_EQ(m_state.samples.FileRecordCount, 3);
    EXPECT_EQ(m_views.calls.back(), "plot 3");

    m_views.calls.clear();
    m_state.reading.LastValue = 2;
    ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);

    EXPECT_EQ(fileText(logFile(1)), kHeader + "1,\"\",\" 2\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n");
    // The first record of the new file empties the views before it adds its row, and its numbering
    // restarts at 1.
    EXPECT_EQ(m_views.calls, (std::vector<std::string>{"clear", "repaint",
                                                       "row  1\t 2 V\t12/05 15:04:05", "plot 1"}));
    EXPECT_EQ(m_state.samples.FileRecordCount, 1);
    EXPECT_EQ(m_state.samples.SampleValues[1], 2.0);
    EXPECT_FALSE(fs::exists(logFile(2)));
}

TEST_F(RecorderTest, BufferSizeOneGivesOneRecordPerFile) {
    // The smallest size makes each record both the first and the last of its file, so emptying the
    // views and rolling over happen in the same call.
    setBufferSize(1);
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    m_views.calls.clear();
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);

    for (int file = 0; file < 3; ++file)
        EXPECT_EQ(fileText(logFile(file)), kHeader + voltLine(1)) << "file " << file;
    // The third record already opened a fourth file, which holds nothing but the header.
    EXPECT_EQ(fileText(logFile(3)), kHeader);
    EXPECT_EQ(m_state.samples.LogFileNumber, 3);
    // No "clear" precedes the first row because the start had already emptied the views, and those
    // calls were discarded above.
    EXPECT_EQ(m_views.calls,
              (std::vector<std::string>{voltRow(1), "plot 1", "clear", "repaint", voltRow(1),
                                        "plot 1", "clear", "repaint", voltRow(1), "plot 1"}));
}

TEST_F(RecorderTest, WithoutContinueOnlyOneRequestsRecord) {
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    EXPECT_EQ(m_recorder.RecordSample(false, kAfternoon), RecordOutcome::Skipped);
    EXPECT_EQ(m_recorder.RecordSample(false, kAfternoon), RecordOutcome::Skipped);
    EXPECT_EQ(fileText(logFile(0)), kHeader);

    for (int n = 1; n <= 2; ++n) {
        // A request is good for one record: the call that writes it resets the flag, so the next
        // call without continue is skipped.
        m_state.run.OneSampleRequest = true;
        EXPECT_EQ(m_recorder.RecordSample(false, kAfternoon), RecordOutcome::Written);
        EXPECT_FALSE(m_state.run.OneSampleRequest);
        EXPECT_EQ(m_recorder.RecordSample(false, kAfternoon), RecordOutcome::Skipped);
    }
    EXPECT_EQ(fileText(logFile(0)), kHeader + voltLine(1) + voltLine(2));
    EXPECT_EQ(m_state.samples.FileRecordCount, 2);
}

TEST_F(RecorderTest, EndClosesOnlyWithContinue) {
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    // Ending without continue leaves the file open, so that single samples can still be added to
    // it.
    m_recorder.EndLogFiles(false);
    EXPECT_FALSE(m_state.samples.LogFileClosed);
    m_state.run.OneSampleRequest = true;
    EXPECT_EQ(m_recorder.RecordSample(false, kAfternoon), RecordOutcome::Written);

    m_recorder.EndLogFiles(true);
    EXPECT_TRUE(m_state.samples.LogFileClosed);
    m_state.run.OneSampleRequest = true;
    // A closed file wins over both continue and a pending request. The request is still cleared,
    // so it can't take effect in a later recording.
    EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Skipped);
    EXPECT_FALSE(m_state.run.OneSampleRequest);
    EXPECT_EQ(fileText(logFile(0)), kHeader + voltLine(1));
}

TEST_F(RecorderTest, NextStartClosesAFileLeftOpenAndBeginsAgain) {
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
    m_recorder.EndLogFiles(false);

    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
    // Only one record is left: the second start emptied the file and restarted the numbering
    // instead of appending.
    EXPECT_EQ(fileText(logFile(0)), kHeader + voltLine(1));
}

TEST_F(RecorderTest, StartFailsWithTheFolderOrFileAndTheReason) {
    const std::string folder = m_folder.string();
    struct {
        const char* name;
        // Runs after the data folder has been removed and the program folder restored, so it sets
        // up just the one obstacle its message describes.
        std::function<void()> prepare;
        std::string message;
    } const cases[] = {
        {"program folder is a file",
         [&] {
             std::ofstream(m_folder / "program") << "x";
             m_state.context.settings.ProgramFolder = folder + "/program";
         },
         "Cannot create folder " + folder + "/program/data: Not a directory"},
        {"data is a file", [&] { std::ofstream(m_folder / "data") << "x"; },
         "Cannot create folder " + folder + "/data: File exists"},
        {"ZRM.000 is a folder", [&] { fs::create_directories(m_folder / "data/ZRM.000/inner"); },
         "Cannot create " + folder + "/data/ZRM.000: Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the obstacle of the case before, or the first failure would repeat itself in the
        // later ones.
        fs::remove_all(m_folder / "data");
        m_state.context.settings.ProgramFolder = folder;
        c.prepare();

        EXPECT_EQ(m_recorder.StartLogFiles(), c.message);
        EXPECT_EQ(m_recorder.lastError(), c.message);
        EXPECT_TRUE(m_state.samples.LogFileClosed);
        // A failed start leaves the recorder closed, so a record is skipped and doesn't fail a
        // second time.
        EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Skipped);
    }
}

TEST_F(RecorderTest, FullDiskAtStartNamesTheFile) {
    // /dev/full can be opened, but each write to it fails with "No space left on device". The
    // start therefore gets past the open and fails at the header.
    m_recorder.open = [](const std::string&) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); };
    // The message names the log file's path, not the device that was opened in its place.
    const std::string message =
        "Cannot write " + m_folder.string() + "/data/ZRM.000: No space left on device";
    EXPECT_EQ(m_recorder.StartLogFiles(), message);
    EXPECT_TRUE(m_state.samples.LogFileClosed);
    EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Skipped);
}

TEST_F(RecorderTest, WriteFailureStopsRecordingAndKeepsEarlierRecords) {
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
    ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
    // The disk fills up under the open file.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // dup2 points the recorder's own descriptor number at the full device without its knowledge.
    // ZRM.000 keeps its two records on disk, and the next write fails.
    ASSERT_GE(::dup2(full, m_recorder.lastFd), 0);
    ::close(full);
    m_views.calls.clear();

    EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Failed);

    EXPECT_EQ(m_recorder.lastError(),
              "Cannot write " + m_folder.string() + "/data/ZRM.000: No space left on device");
    EXPECT_TRUE(m_state.samples.LogFileClosed);
    // The failed record is neither counted nor shown, so the state, the views and the file agree
    // on two records.
    EXPECT_EQ(m_state.samples.FileRecordCount, 2);
    EXPECT_TRUE(m_views.calls.empty());
    EXPECT_EQ(fileText(logFile(0)), kHeader + voltLine(1) + voltLine(2));
    EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Skipped);
}

TEST_F(RecorderTest, RolloverFailureNamesTheNextFile) {
    const std::string data = m_folder.string() + "/data/";
    struct {
        const char* name;
        std::function<int(const std::string&)> openSecond;
        std::string message;
        // The file number moves on once the next file is open. A refused open leaves it at 0; with
        // a full disk the open succeeds and the header fails, so it is already 1.
        std::int16_t fileNumber;
    } const cases[] = {
        {"refused",
         [](const std::string&) {
             errno = EACCES;
             return -1;
         },
         "Cannot create " + data + "ZRM.001: Permission denied", 0},
        {"disk full", [](const std::string&) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); },
         "Cannot write " + data + "ZRM.001: No space left on device", 1},
    };
    setBufferSize(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the real open, so that ZRM.000 is a normal file and only the second open of each
        // case meets the error.
        m_recorder.open = nullptr;
        ASSERT_EQ(m_recorder.StartLogFiles(), "");
        ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
        m_recorder.open = c.openSecond;

        // The second record fills the file and is written before the rollover fails. The call
        // reports Failed, yet both records are in ZRM.000, as the last check of the loop shows.
        EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Failed);

        EXPECT_EQ(m_recorder.lastError(), c.message);
        EXPECT_TRUE(m_state.samples.LogFileClosed);
        EXPECT_EQ(m_state.samples.LogFileNumber, c.fileNumber);
        EXPECT_EQ(fileText(logFile(0)), kHeader + voltLine(1) + voltLine(2));
    }
}

TEST_F(RecorderTest, TooManyFilesAfterTheLastFileIsFull) {
    setBufferSize(2);
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    // Skips ahead to the highest three-digit number without creating 999 files. The open file is
    // still ZRM.000, so both records land there.
    m_state.samples.LogFileNumber = 999;
    EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);

    // This record is written as well; the outcome tells that no further file can follow it.
    EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::TooManyFiles);

    EXPECT_EQ(m_recorder.lastError(), "Too many files!");
    EXPECT_TRUE(m_state.samples.LogFileClosed);
    EXPECT_EQ(fileText(logFile(0)), kHeader + voltLine(1) + voltLine(2));
    EXPECT_FALSE(fs::exists(m_folder / "data" / "ZRM.1000"));
}

// The buffers hold what was recorded, not what vFileSize allows; buffers that
// another command cut short fail the record instead of being written past.
TEST_F(RecorderTest, BuffersGrowWithTheSamples) {
    // Ten million samples per file would make a buffer reserved in advance easy to notice.
    setBufferSize(10000000);
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
    const Samples& samples = m_state.samples;
    // Three samples and the unused slot 0.
    EXPECT_EQ(samples.SampleValues.size(), 4u);
    EXPECT_EQ(samples.SampleUnits.size(), 4u);
    // Looks at the capacity and not the size, since reserved memory wouldn't show in the size.
    EXPECT_LT(samples.SampleTimes.capacity(), 10000u);
    EXPECT_EQ(samples.SampleValues[3], 1.5);

    // With two elements left the valid indexes are 0 and 1, so sample 4 can't simply be added at
    // the end. The record fails and the count stays at 3.
    m_state.samples.SampleValues.resize(2);
    EXPECT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Failed);
    EXPECT_EQ(m_recorder.lastError(), "The sample buffers have no room for sample 4");
    EXPECT_EQ(m_state.samples.FileRecordCount, 3);
}

TEST_F(RecorderTest, ANewFileStartsTheBuffersAgain) {
    setBufferSize(2);
    ASSERT_EQ(m_recorder.StartLogFiles(), "");
    for (double value : {1.0, 2.0, 3.0}) {
        m_state.reading.LastValue = value;
        ASSERT_EQ(m_recorder.RecordSample(true, kAfternoon), RecordOutcome::Written);
    }
    EXPECT_EQ(m_state.samples.FileRecordCount, 1);
    // Values 1 and 2 filled ZRM.000. The third record starts the buffers again, which leaves the
    // filler in slot 0 and 3.0 in slot 1.
    EXPECT_EQ(m_state.samples.SampleValues, (std::vector<double>{0.0, 3.0}));
}

} // namespace
} // namespace zrm
