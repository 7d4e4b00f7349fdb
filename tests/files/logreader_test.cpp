#include "files/logreader.h"
#include "tests/meter/lcdreading.h"

#include "files/logformat.h"
#include "files/opencommand.h"
#include "files/recorder.h"
#include "meter/packet.h"
#include "meter/statistics.h"
#include "meter/units.h"

#include <QEventLoop>
#include <QTimer>

#include "tests/support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using test::at;

const std::string kHeader = "\"ZRM log file!!!\"\r\n";

// A record as the recorder writes it, at 3:04:0n PM on 12/5/2026.
std::string record(int n, const char* ac, const char* value, const char* unit, int second = 5) {
    return std::to_string(n) + ",\"" + ac + "\",\"" + value + "\",\"" + unit +
           "\",\"12/5/2026 3:04:0" + std::to_string(second) + " PM\"\r\n";
}

class FakeViews : public RecordingViews {
  public:
    void clearList() override {
        rows.clear();
        ++clears;
    }
    void addListRow(std::string_view tabText) override { rows.emplace_back(tabText); }
    void setPanelText(int panel, const std::string& text) override {
        panels.at(static_cast<std::size_t>(panel)) = text;
    }
    void redrawGraphForUnit() override { ++redraws; }
    void repaintGraph() override { ++repaints; }

    std::vector<std::string> rows{"old row"};
    std::array<std::string, 5> panels{"", "old1", "old2", "old3", "old4"};
    int clears = 0, redraws = 0, repaints = 0;
};

class LogReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = test::makeTempFolder("zrm-reader");
        m_state.context.settings.ProgramFolder = m_folder.string();
        m_state.context.settings.BufferSize = 1000;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = m_folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The file's modification time, given in local time.
    static void setModified(const std::string& path, int y, int mo, int d, int h, int mi, int s) {
        std::tm local{};
        local.tm_year = y - 1900;
        local.tm_mon = mo - 1;
        local.tm_mday = d;
        local.tm_hour = h;
        local.tm_min = mi;
        local.tm_sec = s;
        local.tm_isdst = -1;
        const timespec time{std::mktime(&local), 0};
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    OpenResult read(const std::string& path) {
        return ReadLogFile(m_state, m_views, path, &m_summary);
    }

    fs::path m_folder;
    AppContext m_context;
    MeterState m_state{m_context};
    FakeViews m_views;
    ReadSummary m_summary;
};

TEST_F(LogReaderTest, RecordingReadsBackToTheSameBuffersAndStatistics) {
    RecordingViews recorderViews;
    Recorder recorder(m_state, recorderViews);
    const std::int32_t ac = lcdFlag(LcdBit::Ac);
    struct {
        double value;
        const char* unit;
        std::int32_t flags;
    } const samples[] = {
        {50.001, "Hz", 0}, {49.75, "Hz", 0},        {0.000123, "Hz", 0},
        {7, "kohm", 0},    {123456.789, "kohm", 0}, {6.5, "kohm", 0},
        {21.5, "C", 0},    {70.7, "F", 0},          {-3.25, "F", ac},
        {1.5, "V", 0},     {-0.25, "V", ac},        {3.14159, "V", 0},
        {2, "V", 0},       {1250, "mV", 0},         {-1999.5, "mV", ac},
        {0, "mV", 0},      {12.5, "mV", 0},
    };
    m_state.context.settings.BufferSize = 100;
    const auto length = static_cast<std::size_t>(m_state.context.settings.BufferSize) + 1;
    m_state.samples.SampleValues.assign(length, 0.0);
    m_state.samples.SampleTimes.assign(length, DateTime{});
    m_state.samples.SampleAC.assign(length, 0);
    m_state.samples.SampleUnits.assign(length, FixedText<5>{});
    ASSERT_EQ(recorder.StartLogFiles(), "");

    // The statistics the file must give: each recorded sample counted in
    // order, starting from the first record's unit.
    Statistics expected;
    expected.PrevUnitText = samples[0].unit;
    DateTime time = at(2026, 12, 31, 23, 59, 50);
    for (const auto& s : samples) {
        m_state.reading.LastValue = s.value;
        m_state.reading.meter = test::lcdReading(s.flags, 1); // no overload
        m_state.reading.UnitText = s.unit;
        ASSERT_EQ(recorder.RecordSample(true, time), RecordOutcome::Written);
        UpdateStatistics(expected, m_state.reading);
        time += seconds{7};
    }
    recorder.EndLogFiles(true);
    const Samples recorded = m_state.samples;

    m_state.stats = Statistics{};
    m_state.stats.PrevUnitText = "Hz";
    m_state.reading = CurrentReading{};
    ASSERT_EQ(read(recorder.logFilePath(0)).status, OpenStatus::Opened);

    const Samples& loaded = m_state.samples;
    ASSERT_EQ(loaded.FileRecordCount, static_cast<std::int32_t>(std::size(samples)));
    for (std::size_t i = 1; i <= std::size(samples); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.SampleValues[i], recorded.SampleValues[i]);
        EXPECT_EQ(loaded.SampleTimes[i], recorded.SampleTimes[i]);
        EXPECT_EQ(loaded.SampleAC[i], recorded.SampleAC[i]);
        EXPECT_EQ(loaded.SampleUnits[i], recorded.SampleUnits[i]);
    }
    const Statistics& stats = m_state.stats;
    EXPECT_EQ(stats.StatCount, expected.StatCount);
    EXPECT_DOUBLE_EQ(stats.StatMin, expected.StatMin);
    EXPECT_DOUBLE_EQ(stats.StatMax, expected.StatMax);
    EXPECT_DOUBLE_EQ(stats.StatAverage, expected.StatAverage);
    EXPECT_EQ(stats.StatCount, 6);
    EXPECT_EQ(stats.PrevUnitText, "mV");
    EXPECT_EQ(m_state.reading.UnitText, "mV");
    EXPECT_EQ(m_state.reading.ReadingUnit, "mV");
    EXPECT_EQ(m_state.reading.LastValue, 12.5);
    EXPECT_EQ(m_views.rows.size(), std::size(samples));
    EXPECT_EQ(m_summary.skippedLines, 0);
}

TEST_F(LogReaderTest, RowsAndPanelTexts) {
    const std::string path =
        write("test.000", kHeader + record(1, "", " 1.5", "V") + record(7, "AC", "-0.25", "V", 6) +
                              record(3, "", " 12345.678912", "V", 7));
    setModified(path, 2026, 3, 14, 9, 26, 53);

    ASSERT_EQ(read(path).status, OpenStatus::Opened);

    EXPECT_EQ(m_views.rows, (std::vector<std::string>{
                                " 1\t  1.5 V\t12/05 15:04:05",
                                " 2\tAC -0.25 V\t12/05 15:04:06",
                                " 3\t  12345.678912 V\t12/05 15:04:07",
                            }));
    EXPECT_EQ(m_views.panels[1], "test.000: 2026/03/14 09:26:53");
    EXPECT_EQ(m_views.panels[2], "Min: -0.25V");
    EXPECT_EQ(m_views.panels[3], "Max:12345.6789V");
    EXPECT_EQ(m_views.panels[4], "Avarage:4115.643V");
    EXPECT_EQ(m_views.redraws, 1);
    EXPECT_EQ(m_views.repaints, 1);
    EXPECT_EQ(m_state.stats.StatCount, 3);
}

TEST_F(LogReaderTest, StatisticsIncludeTheFirstRecordWhateverWasShownBefore) {
    const std::string file =
        kHeader + record(1, "", " 1", "V") + record(2, "", " 3", "V") + record(3, "", " 2", "V");
    for (const char* before : {"", "V", "mV", "Hz"}) {
        SCOPED_TRACE(before);
        m_state.stats = Statistics{5, 50, 25, 9, before};
        ASSERT_EQ(read(write("v.000", file)).status, OpenStatus::Opened);
        EXPECT_EQ(m_state.stats.StatCount, 3);
        EXPECT_EQ(m_state.stats.StatMin, 1);
        EXPECT_EQ(m_state.stats.StatMax, 3);
        EXPECT_EQ(m_state.stats.StatAverage, 2);
    }
}

TEST_F(LogReaderTest, UnitChangeWithinTheFileConvertsOrRestarts) {
    // V to mV converts and skips the changing record; mV to Hz starts afresh
    // and the next Hz record is the first one counted.
    const std::string path =
        write("u.000", kHeader + record(1, "", " 2", "V") + record(2, "", " 1500", "mV") +
                           record(3, "", " 1000", "mV") + record(4, "", " 60", "Hz") +
                           record(5, "", " 50", "Hz"));
    ASSERT_EQ(read(path).status, OpenStatus::Opened);
    EXPECT_EQ(m_views.panels[2], "Min: 50.0Hz");
    EXPECT_EQ(m_views.panels[3], "Max:50.0Hz");
    EXPECT_EQ(m_state.stats.StatCount, 1);

    ASSERT_EQ(read(write("m.000", kHeader + record(1, "", " 2", "V") +
                                      record(2, "", " 1500", "mV") + record(3, "", " 1000", "mV")))
                  .status,
              OpenStatus::Opened);
    EXPECT_EQ(m_state.stats.StatCount, 2);
    EXPECT_DOUBLE_EQ(m_state.stats.StatMin, 1000);
    EXPECT_DOUBLE_EQ(m_state.stats.StatMax, 2000);
    EXPECT_DOUBLE_EQ(m_state.stats.StatAverage, 1500);
}

TEST_F(LogReaderTest, WrongFormatEmptiesListAndBuffersButKeepsStatisticsAndPanels) {
    const char* const files[] = {
        "",
        "\"zrm log file!!!\"\r\n1,\"\",\" 1\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n",
        "\"ZRM log file!!\"\r\n",
        "\r\n\"ZRM log file!!!\"\r\n",
        "1,\"\",\" 1\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        m_views = FakeViews{};
        m_state.stats = Statistics{1, 3, 2, 3, "V"};
        m_state.samples.FileRecordCount = 2;
        m_state.samples.SampleValues.assign(3, 7.0);

        const OpenResult result = read(write("bad.000", text));

        EXPECT_EQ(result.status, OpenStatus::WrongFormat);
        EXPECT_EQ(result.message, "Wrong file format!");
        EXPECT_TRUE(m_views.rows.empty());
        EXPECT_EQ(m_views.panels, (FakeViews{}.panels));
        EXPECT_EQ(m_state.stats.StatCount, 3);
        EXPECT_EQ(m_state.stats.StatMax, 3);
        EXPECT_EQ(m_state.samples.FileRecordCount, 0);
        EXPECT_EQ(m_state.samples.SampleValues, std::vector<double>(1, 0.0));
    }
}

TEST_F(LogReaderTest, HeaderOnlyLeavesListEmptyAndPanelsTwoToFour) {
    for (const std::string& text :
         {kHeader, std::string("\"ZRM log file!!!\""), kHeader + "\r\n  \r\n"}) {
        m_views = FakeViews{};
        m_state.samples.FileRecordCount = 5;
        const std::string path = write("empty.000", text);
        setModified(path, 2025, 1, 2, 23, 4, 5);

        ASSERT_EQ(read(path).status, OpenStatus::Opened);

        EXPECT_TRUE(m_views.rows.empty());
        EXPECT_EQ(m_views.panels[1], "empty.000: 2025/01/02 23:04:05");
        EXPECT_EQ(m_views.panels[2], "old2");
        EXPECT_EQ(m_views.panels[4], "old4");
        EXPECT_EQ(m_views.redraws, 0);
        EXPECT_EQ(m_state.samples.FileRecordCount, 0);
        EXPECT_EQ(m_summary.records, 0);
    }
}

TEST_F(LogReaderTest, RecordsBeyondBufferSizeAreNotRead) {
    std::string text = kHeader;
    for (int i = 1; i <= 1500; ++i)
        text += record(i, "", (" " + std::to_string(i)).c_str(), "V");
    text += "garbage\r\n"; // damaged, but past the cut
    m_state.context.settings.BufferSize = 1000;

    ASSERT_EQ(read(write("long.000", text)).status, OpenStatus::Opened);

    EXPECT_EQ(m_views.rows.size(), 1000u);
    EXPECT_EQ(m_views.rows.back(), " 1000\t  1000 V\t12/05 15:04:05");
    EXPECT_EQ(m_state.samples.FileRecordCount, 1000);
    EXPECT_EQ(m_state.samples.SampleValues.size(), 1001u); // grown to what was read
    EXPECT_EQ(m_state.samples.SampleValues[1000], 1000);
    EXPECT_EQ(m_state.stats.StatMax, 1000);
    EXPECT_EQ(m_summary.skippedLines, 0);
}

TEST_F(LogReaderTest, OverloadAcMarkersAndLongUnits) {
    const std::string path =
        write("o.000", kHeader + record(1, "", " 1", "abcdef") + record(2, "AC", " 0L", "abcdef") +
                           record(3, "xACx", "-0L", "abcdef") + record(4, "ac", " 2", "abcdef"));
    ASSERT_EQ(read(path).status, OpenStatus::Opened);

    const Samples& s = m_state.samples;
    EXPECT_EQ(s.SampleValues[2], kOverloadText);
    EXPECT_EQ(s.SampleValues[3], kOverloadText);
    EXPECT_EQ((std::vector<int>{s.SampleAC[1], s.SampleAC[2], s.SampleAC[3], s.SampleAC[4]}),
              (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(s.SampleUnits[1].str(), "abcde");
    EXPECT_EQ(m_state.reading.UnitText, "abcde");
    EXPECT_EQ(m_views.rows[1], " 2\tAC  0L abcdef\t12/05 15:04:05");
    EXPECT_EQ(m_views.panels[2], "Min: 1.0abcde");
    EXPECT_EQ(m_views.panels[3], "Max:0L abcde");
    EXPECT_EQ(m_views.panels[4], "Avarage:0L abcde");
}

TEST_F(LogReaderTest, DamagedLinesAreSkippedAndCounted) {
    const std::string good1 = record(1, "", " 1", "V");
    const std::string good2 = record(2, "", " 0", "V");
    const std::string good3 = "3, \"AC\" ,\"-0.000\",\"V\",\"12/05/2026 03:04:05 pm\"\n";
    const std::string good4 = "4,\"\",\" 4\",\"V\",\"12/5/2026 3:04:05 PM\""; // no line end
    const std::string damaged[] = {
        "5,\"\",\" 1\",\"V\"\r\n",                                // four fields
        "6,\"\",\" 1\",\"V\",\"12/5/2026 3:04:05 PM\",\"x\"\r\n", // six fields
        record(7, "", "abc", "V"),                                // value
        record(8, "", "", "V"),                                   // empty value
        "x,\"\",\" 1\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n",       // record number
        "9,\"\",\" 1\",\"V\",\"13/45/2026 3:04:05 PM\"\r\n",      // time
        std::string(3 << 20, 'x') + "\r\n",                       // longer than the buffer
        "\x01\x02\xff\r\n",
    };
    std::string text = kHeader + good1 + "\r\n";
    for (const auto& line : damaged)
        text += line;
    text += good2 + "   \r\n" + good3 + good4;
    const std::string path = write("d.000", text);
    setModified(path, 2026, 12, 5, 15, 10, 0);

    ASSERT_EQ(read(path).status, OpenStatus::Opened);

    EXPECT_EQ(m_summary.records, 4);
    EXPECT_EQ(m_summary.skippedLines, std::ssize(damaged));
    EXPECT_EQ(m_views.rows.size(), 4u);
    EXPECT_EQ(m_views.rows[2], " 3\tAC -0.000 V\t12/05 15:04:05");
    EXPECT_EQ(m_state.samples.SampleValues[4], 4);
    EXPECT_EQ(m_state.stats.StatCount, 4);
    EXPECT_EQ(m_views.panels[1], "d.000: 2026/12/05 15:10:00, 8 damaged lines skipped");
    EXPECT_EQ(m_views.panels[2], "Min: 0.0V");
    EXPECT_EQ(skippedLinesText(1), ", 1 damaged line skipped");
}

TEST_F(LogReaderTest, OnlyDamagedRecordsLeavePanelsTwoToFour) {
    ASSERT_EQ(read(write("x.000", kHeader + "garbage\r\n")).status, OpenStatus::Opened);
    EXPECT_TRUE(m_views.rows.empty());
    EXPECT_TRUE(m_views.panels[1].ends_with(", 1 damaged line skipped"));
    EXPECT_EQ(m_views.panels[2], "old2");
}

TEST_F(LogReaderTest, MissingFileChangesNothing) {
    m_state.samples.FileRecordCount = 3;
    for (const std::string& path :
         {(m_folder / "none.000").string(), m_folder.string(), std::string()}) {
        EXPECT_EQ(read(path).status, OpenStatus::NotFound);
        EXPECT_EQ(m_views.rows, std::vector<std::string>{"old row"});
        EXPECT_EQ(m_views.clears, 0);
        EXPECT_EQ(m_state.samples.FileRecordCount, 3);
    }
}

TEST_F(LogReaderTest, BlanksAroundThePathAreIgnored) {
    const std::string path = write("b.000", kHeader + record(1, "", " 1", "V"));
    ASSERT_EQ(read("  " + path + " ").status, OpenStatus::Opened);
    EXPECT_EQ(m_views.rows.size(), 1u);
    EXPECT_TRUE(m_views.panels[1].starts_with("b.000: "));
}

TEST_F(LogReaderTest, SlicedReadReportsProgressAndGivesTheSameResult) {
    std::string text = kHeader;
    for (int i = 1; i <= 300; ++i)
        text += record(i, "", " 1", "V");
    LogFileReader reader(m_state, m_views);
    ASSERT_EQ(reader.open(write("p.000", text)).status, OpenStatus::Opened);
    EXPECT_LT(reader.progress(), 0.01);
    ASSERT_TRUE(reader.readSome(100));
    EXPECT_NEAR(reader.progress(), 0.33, 0.01);
    while (reader.readSome(7)) {
    }
    EXPECT_EQ(reader.progress(), 1.0);
    EXPECT_EQ(reader.finish().records, 300);
    EXPECT_EQ(m_views.rows.size(), 300u);
    EXPECT_EQ(m_views.rows.back(), " 300\t  1 V\t12/05 15:04:05");
}

// The menu command over the real list and graph windows.
class OpenCommandTest : public LogReaderTest {
  protected:
    void SetUp() override {
        LogReaderTest::SetUp();
        m_command.setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
    }

    // Runs the event loop until the read has ended.
    void waitForRead() {
        if (!m_command.isReading())
            return;
        QEventLoop loop;
        QObject::connect(&m_command, &OpenCommand::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_FALSE(m_command.isReading());
    }

    RecordingViews m_recorderViews;
    Recorder m_recorder{m_state, m_recorderViews};
    OpenCommand m_command{m_state, m_recorder, m_views, nullptr};
    std::vector<QString> m_messages;
};

TEST_F(OpenCommandTest, DialogThenListAndPanels) {
    const std::string path = write("run.000", kHeader + record(1, "AC", " 1.5", "V") +
                                                  record(2, "", " 2.5", "V") + "garbage\r\n");
    QString offered;
    m_command.setFileChooser([&](const QString& folder) {
        offered = folder;
        return QString::fromStdString(path);
    });

    m_command.run();
    waitForRead();

    EXPECT_EQ(offered.toStdString(), (m_folder / "data").string());
    EXPECT_EQ(m_views.redraws, 2); // before the dialog, and for the file's unit
    EXPECT_EQ(m_views.rows, (std::vector<std::string>{" 1\tAC  1.5 V\t12/05 15:04:05",
                                                      " 2\t  2.5 V\t12/05 15:04:05"}));
    EXPECT_TRUE(m_views.panels[1].starts_with("run.000: "));
    EXPECT_TRUE(m_views.panels[1].ends_with(", 1 damaged line skipped"));
    EXPECT_EQ(m_views.panels[2], "Min: 1.5V");
    EXPECT_EQ(m_views.panels[4], "Avarage:2.0V");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(OpenCommandTest, CancelMissingFileAndWrongFormat) {
    m_command.setFileChooser([](const QString&) { return QString(); });
    m_command.run();
    m_command.openFile(QString::fromStdString((m_folder / "none.000").string()));
    EXPECT_FALSE(m_command.isReading());
    EXPECT_EQ(m_views.rows, std::vector<std::string>{"old row"}); // untouched
    EXPECT_TRUE(m_messages.empty());

    m_command.openFile(QString::fromStdString(write("bad.000", "\"zrm log file!!!\"\r\n")));
    EXPECT_FALSE(m_command.isReading());
    EXPECT_TRUE(m_views.rows.empty());
    EXPECT_EQ(m_messages, std::vector<QString>{QStringLiteral("Wrong file format!")});
}

TEST_F(OpenCommandTest, LongFileIsReadWhileEventsGetThrough) {
    std::string text = kHeader;
    for (int i = 1; i <= 200000; ++i)
        text += record(i, "", " 1", "V");
    m_state.context.settings.BufferSize = 200000;
    bool readingSeen = false;

    m_command.openFile(QString::fromStdString(write("long.000", text)));
    QTimer::singleShot(0, [&] { readingSeen = m_command.isReading(); });
    waitForRead();

    EXPECT_TRUE(readingSeen);
    EXPECT_EQ(m_views.rows.size(), 200000u);
    EXPECT_EQ(m_state.samples.FileRecordCount, 200000);
}

} // namespace
} // namespace zrm
