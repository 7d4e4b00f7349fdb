/*
 * Opens log files and checks what the reader leaves in m_state, m_views and m_summary. Most files
 * are written by hand as text; the first test lets a Recorder write one, to hold reader and
 * recorder to each other. The outcome of an open decides what changes: a missing file leaves
 * things as they were, a wrong format empties the list and buffers, and an opened file fills them
 * and, if it has records, the statistics panels. Tests that open several files reuse one state, so
 * they preset old values to see what is replaced. Records sit in the sample buffers from index 1.
 */
#include "files/logreader.h"
#include "tests/files/logreaderfixture.h"
#include "tests/meter/lcdreading.h"
#include "tests/testmeter.h"

#include "files/logformat.h"
#include "files/recorder.h"
#include "meter/packet.h"
#include "meter/statistics.h"
#include "meter/units.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using test::at;
using test::FakeViews;
using test::kHeader;
using test::LogReaderTest;
using test::record;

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
    test::fillSampleBuffers(m_state, 100);
    ASSERT_EQ(recorder.StartLogFiles(), "");

    // The statistics the file must give: each recorded sample counted in
    // order, starting from the first record's unit.
    Statistics expected;
    expected.PrevUnitText = samples[0].unit;
    // With steps of 7 seconds the third sample falls at 00:00:04 on 1 January 2027, so the times
    // read back must carry the right year across midnight.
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
    // This must be a copy: the read below fills the same m_state.samples, and a reference would
    // compare the buffers with themselves.
    const Samples recorded = m_state.samples;

    // Clears what recording left behind, so the values checked below can come only from the file.
    m_state.stats = Statistics{};
    m_state.stats.PrevUnitText = "Hz";
    m_state.reading = CurrentReading{};
    ASSERT_EQ(read(recorder.logFilePath(0)).status, OpenStatus::Opened);

    const Samples& loaded = m_state.samples;
    ASSERT_EQ(loaded.FileRecordCount, static_cast<std::int32_t>(std::size(samples)));
    for (std::size_t i = 1; i <= std::size(samples); ++i) {
        SCOPED_TRACE(i);
        // Compared exactly, since writing a value as text and parsing it must lose nothing.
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
    // The change from F to V restarts the count and leaves out 1.5, then three V samples count.
    // The change to mV converts them and leaves out 1250, and three more count: 3 + 3 = 6.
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

    // Rows are numbered by position, so the record numbered 7 in the file shows as 2. The value
    // cell is the marker, a blank and the value field as it stands in the file; without a marker,
    // " 1.5" therefore has two blanks before it.
    EXPECT_EQ(m_views.rows, (std::vector<std::string>{
                                " 1\t  1.5 V\t12/05 15:04:05",
                                " 2\tAC -0.25 V\t12/05 15:04:06",
                                " 3\t  12345.678912 V\t12/05 15:04:07",
                            }));
    EXPECT_EQ(m_views.panels[1], "test.000: 2026/03/14 09:26:53");
    EXPECT_EQ(m_views.panels[2], "Min: -0.25V");
    EXPECT_EQ(m_views.panels[3], "Max:12345.6789V");
    // The sum 12346.928912 divided by 3 is 4115.64297, which rounds to 4115.6430 and drops its
    // last zero.
    EXPECT_EQ(m_views.panels[4], "Avarage:4115.643V");
    // One redraw for the whole file, not one per record.
    EXPECT_EQ(m_views.redraws, 1);
    EXPECT_EQ(m_views.repaints, 1);
    EXPECT_EQ(m_state.stats.StatCount, 3);
}

TEST_F(LogReaderTest, StatisticsIncludeTheFirstRecordWhateverWasShownBefore) {
    const std::string file =
        kHeader + record(1, "", " 1", "V") + record(2, "", " 3", "V") + record(3, "", " 2", "V");
    // If the unit shown before carried over, record 1 would look like a change from Hz or mV to V
    // and be left out, giving a count of 2. None of the old numbers may survive either.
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
    // Only 50 is counted: 60 is the record that changed the unit.
    EXPECT_EQ(m_views.panels[2], "Min: 50.0Hz");
    EXPECT_EQ(m_views.panels[3], "Max:50.0Hz");
    EXPECT_EQ(m_state.stats.StatCount, 1);

    ASSERT_EQ(read(write("m.000", kHeader + record(1, "", " 2", "V") +
                                      record(2, "", " 1500", "mV") + record(3, "", " 1000", "mV")))
                  .status,
              OpenStatus::Opened);
    // The 2 V become 2000 mV, 1500 is skipped as the changing record and 1000 counts, so the
    // average is (2000 + 1000) / 2. Counting 1500 as well would give the same average, so it is
    // the count that shows the skip.
    EXPECT_EQ(m_state.stats.StatCount, 2);
    EXPECT_DOUBLE_EQ(m_state.stats.StatMin, 1000);
    EXPECT_DOUBLE_EQ(m_state.stats.StatMax, 2000);
    EXPECT_DOUBLE_EQ(m_state.stats.StatAverage, 1500);
}

TEST_F(LogReaderTest, WrongFormatEmptiesListAndBuffersButKeepsStatisticsAndPanels) {
    // The header has to be the first line, exactly spelled: these are an empty file, wrong case,
    // one exclamation mark too few, a blank line ahead of it, and records with no header.
    const char* const files[] = {
        "",
        "\"zrm log file!!!\"\r\n1,\"\",\" 1\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n",
        "\"ZRM log file!!\"\r\n",
        "\r\n\"ZRM log file!!!\"\r\n",
        "1,\"\",\" 1\",\"V\",\"12/5/2026 3:04:05 PM\"\r\n",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        // Fresh views for each file, so the panels can be compared with their starting texts.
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
        // Index 0 remains, since records start at 1.
        EXPECT_EQ(m_state.samples.SampleValues, std::vector<double>(1, 0.0));
    }
}

TEST_F(LogReaderTest, HeaderOnlyLeavesListEmptyAndPanelsTwoToFour) {
    // A header with its line end, one without, and one followed by blank lines. The exact panel
    // text checked below has no note on damaged lines, so blank lines do not count as damage.
    for (const std::string& text :
         {kHeader, std::string("\"ZRM log file!!!\""), kHeader + "\r\n  \r\n"}) {
        m_views = FakeViews{};
        m_state.samples.FileRecordCount = 5;
        const std::string path = write("empty.000", text);
        setModified(path, 2025, 1, 2, 23, 4, 5);

        ASSERT_EQ(read(path).status, OpenStatus::Opened);

        EXPECT_TRUE(m_views.rows.empty());
        EXPECT_EQ(m_views.panels[1], "empty.000: 2025/01/02 23:04:05");
        // Without a record there is no minimum, maximum or average to show, so the earlier texts
        // stay.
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
    // Record i has the value i, so a cut in the right place makes the last row, the last sample
    // and the maximum all 1000; one record too many would show as 1001.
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
    // Both signs of overload are stored as the same value, so "-0L" cannot be told from " 0L" in
    // the samples.
    EXPECT_EQ(s.SampleValues[3], kOverloadText);
    EXPECT_EQ((std::vector<int>{s.SampleAC[1], s.SampleAC[2], s.SampleAC[3], s.SampleAC[4]}),
              (std::vector<int>{0, 1, 1, 0}));
    // The buffers and the current reading keep five characters of a unit, while the list row shows
    // all six from the file.
    EXPECT_EQ(s.SampleUnits[1].str(), "abcde");
    EXPECT_EQ(m_state.reading.UnitText, "abcde");
    EXPECT_EQ(m_views.rows[1], " 2\tAC  0L abcdef\t12/05 15:04:05");
    EXPECT_EQ(m_views.panels[2], "Min: 1.0abcde");
    EXPECT_EQ(m_views.panels[3], "Max:0L abcde");
    // One overload among the samples is enough to make the average an overload too.
    EXPECT_EQ(m_views.panels[4], "Avarage:0L abcde");
}

TEST_F(LogReaderTest, DamagedLinesAreSkippedAndCounted) {
    const std::string good1 = record(1, "", " 1", "V");
    const std::string good2 = record(2, "", " 0", "V");
    // Blanks around a quoted field, leading zeros in the time, a lower-case pm and a lone LF are
    // all accepted.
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
    // The extra line end makes an empty line, and a line of blanks follows good2 below; neither
    // may add to the count of skipped lines.
    std::string text = kHeader + good1 + "\r\n";
    for (const auto& line : damaged)
        text += line;
    text += good2 + "   \r\n" + good3 + good4;
    const std::string path = write("d.000", text);
    setModified(path, 2026, 12, 5, 15, 10, 0);

    ASSERT_EQ(read(path).status, OpenStatus::Opened);

    EXPECT_EQ(m_summary.records, 4);
    // The line of 3 << 20 characters, 3145728 in all, must count once and not once per piece read.
    EXPECT_EQ(m_summary.skippedLines, std::ssize(damaged));
    EXPECT_EQ(m_views.rows.size(), 4u);
    // The row repeats the file's text "-0.000", while the minimum below is formatted from the
    // number and loses the sign.
    EXPECT_EQ(m_views.rows[2], " 3\tAC -0.000 V\t12/05 15:04:05");
    // The fourth good record is at index 4, so skipped lines leave no gaps in the buffers.
    EXPECT_EQ(m_state.samples.SampleValues[4], 4);
    EXPECT_EQ(m_state.stats.StatCount, 4);
    EXPECT_EQ(m_views.panels[1], "d.000: 2026/12/05 15:10:00, 8 damaged lines skipped");
    EXPECT_EQ(m_views.panels[2], "Min: 0.0V");
    EXPECT_EQ(skippedLinesText(1), ", 1 damaged line skipped");
}

TEST_F(LogReaderTest, OnlyDamagedRecordsLeavePanelsTwoToFour) {
    ASSERT_EQ(read(write("x.000", kHeader + "garbage\r\n")).status, OpenStatus::Opened);
    // Damaged lines alone act like a file with only a header: the list is emptied, but panels 2 to
    // 4 keep their texts.
    EXPECT_TRUE(m_views.rows.empty());
    EXPECT_TRUE(m_views.panels[1].ends_with(", 1 damaged line skipped"));
    EXPECT_EQ(m_views.panels[2], "old2");
}

TEST_F(LogReaderTest, MissingFileChangesNothing) {
    m_state.samples.FileRecordCount = 3;
    // A file that does not exist, a folder and an empty path are all reported as not found.
    for (const std::string& path :
         {(m_folder / "none.000").string(), m_folder.string(), std::string()}) {
        EXPECT_EQ(read(path).status, OpenStatus::NotFound);
        EXPECT_EQ(m_views.rows, std::vector<std::string>{"old row"});
        // The list is not even cleared, so the path has to be checked before the views are
        // touched.
        EXPECT_EQ(m_views.clears, 0);
        EXPECT_EQ(m_state.samples.FileRecordCount, 3);
    }
}

TEST_F(LogReaderTest, BlanksAroundThePathAreIgnored) {
    const std::string path = write("b.000", kHeader + record(1, "", " 1", "V"));
    ASSERT_EQ(read("  " + path + " ").status, OpenStatus::Opened);
    EXPECT_EQ(m_views.rows.size(), 1u);
    // The panel shows the file name without the blanks that surrounded the path.
    EXPECT_TRUE(m_views.panels[1].starts_with("b.000: "));
}

TEST_F(LogReaderTest, SlicedReadReportsProgressAndGivesTheSameResult) {
    std::string text = kHeader;
    for (int i = 1; i <= 300; ++i)
        text += record(i, "", " 1", "V");
    // Reading in slices goes open(), readSome() until it returns false, then finish(), which gives
    // the summary.
    LogFileReader reader(m_state, m_views);
    ASSERT_EQ(reader.open(write("p.000", text)).status, OpenStatus::Opened);
    EXPECT_LT(reader.progress(), 0.01);
    ASSERT_TRUE(reader.readSome(100));
    // 100 of 300 records is a third. Lines with short numbers are slightly shorter, which the
    // margin allows for.
    EXPECT_NEAR(reader.progress(), 0.33, 0.01);
    // 200 records remain and 7 does not divide them: 28 full slices leave 4 for a short last one.
    while (reader.readSome(7)) {
    }
    EXPECT_EQ(reader.progress(), 1.0);
    EXPECT_EQ(reader.finish().records, 300);
    EXPECT_EQ(m_views.rows.size(), 300u);
    EXPECT_EQ(m_views.rows.back(), " 300\t  1 V\t12/05 15:04:05");
}

} // namespace
} // namespace zrm
