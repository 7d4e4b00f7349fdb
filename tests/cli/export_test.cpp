/*
 * Records a short measurement with the real recorder and checks what the export command makes of
 * its files: the rows, the time offsets, the two CSV dialects, JSON lines, and the errors. SetUp
 * leaves three log files whose paths are kept in order, and a test then damages, replaces or omits
 * some of them before calling run(), which empties both streams first. The log files hold local
 * times without an offset, so the export has to work out the offsets from the order of the
 * records, and the tests depend on the Berlin zone set by the fixture.
 */
#include "cli/commands.h"
#include "files/recorder.h"
#include "meter/packet.h"
#include "tests/meter/lcdreading.h"

#include "tests/support.h"
#include "tests/testmeter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using test::fileText;

using test::at;

// A recording of five samples over the night the clocks go back, made by the
// recorder with two records per file: ZRM.000 to ZRM.002.
class Export : public ::testing::Test {
  protected:
    void SetUp() override {
        home = test::makeTempFolder("zrm-export");
        state.context.settings.ProgramFolder = home.string();
        test::fillSampleBuffers(state, 2);

        RecordingViews views;
        Recorder recorder(state, views);
        ASSERT_EQ(recorder.StartLogFiles(), "");
        sample(recorder, 230.5, 0, "mV", at(2026, 10, 25, 2, 59, 0));
        sample(recorder, 1.5, lcdFlag(LcdBit::Ac), "V", at(2026, 10, 25, 2, 59, 30));
        // The wall clock jumps back here, from 2:59:30 to 2:00:00, though only 30 seconds have
        // passed. This step is what tells an export that the second pass has begun.
        sample(recorder, 99999, 0, "V", at(2026, 10, 25, 2, 0, 0));
        sample(recorder, 4.7, 0, "nF", at(2026, 10, 25, 2, 0, 30));
        sample(recorder, 21.5, 0, "C", at(2026, 10, 25, 2, 1, 0));
        // The recording is ended before any test reads or rewrites its files. Five samples at two
        // per file give parts of 2, 2 and 1 records.
        recorder.EndLogFiles(true);
        for (int n = 0; n < 3; ++n)
            parts.push_back(recorder.logFilePath(n));
    }
    void TearDown() override { fs::remove_all(home); }

    void sample(Recorder& recorder, double value, std::int32_t flags, const char* unit,
                DateTime time) {
        state.reading.meter = test::lcdReading(flags, value);
        // Values above 9999 stand for an overload and are replaced by a huge number; the 99999 in
        // SetUp takes this path and is exported with an empty value and overload 1.
        state.reading.LastValue = value > 9999 ? 9999999999999 : value;

        state.reading.UnitText = unit;
        ASSERT_EQ(recorder.RecordSample(true, time), RecordOutcome::Written);
    }

    int run(cli::Args args) {
        out.str({});
        err.str({});
        return cli::runExport(args, out, err);
    }

    // Declared first, so the zone is in force before the other members are built and until after
    // they are destroyed.
    const test::ZoneGuard zone{test::kBerlinZone};
    fs::path home;
    AppContext context;
    // Built from the context, which therefore has to be declared before it.
    MeterState state{context};
    cli::Args parts;
    std::ostringstream out, err;
};

TEST_F(Export, AllPartsAsOneRecordingWithDamagedLinesCounted) {
    // A damaged line between the two records of the middle part.
    std::string middle = fileText(parts[1]);
    // The first "2," in the file is the number of the second record: neither the header nor the
    // first record contains that text.
    const auto second = middle.find("2,");
    // The first inserted line has the shape of a record but no number as its value, the second has
    // no shape at all. The empty third line is not counted, so two damaged lines are reported.
    middle.insert(second, "3,\"\",\"abc\",\"V\",\"10/25/2026 2:00:10 AM\"\r\nbroken\r\n\r\n");
    std::ofstream(parts[1], std::ios::binary) << middle;

    ASSERT_EQ(run({parts[0], parts[1], parts[2]}), 0) << err.str();
    // The number starts again at 1 in each part, while the elapsed time runs on through all of
    // them. It is real time: from 2:59:30+02:00 to 2:00:00+01:00 are 30 seconds.
    EXPECT_EQ(out.str(), "time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload\n"
                         "2026-10-25T02:59:00+02:00,0,1,230.5,mV,0.2305,V,0,0\n"
                         "2026-10-25T02:59:30+02:00,30,2,1.5,V,1.5,V,1,0\n"
                         "2026-10-25T02:00:00+01:00,60,1,,V,,V,0,1\n"
                         "2026-10-25T02:00:30+01:00,90,2,4.7,nF,0.0000000047,F,0,0\n"
                         "2026-10-25T02:01:00+01:00,120,1,21.5,C,21.5,\u00B0C,0,0\n");
    EXPECT_EQ(err.str(), parts[1] + ": 2 damaged lines skipped\n");

    ASSERT_EQ(run({"--dialect", "spreadsheet", parts[0]}), 0);
    EXPECT_EQ(out.str(), "\xEF\xBB\xBFtime;elapsed_s;number;value;unit;base_value;base_unit;ac;"
                         "overload\r\n"
                         "2026-10-25T02:59:00+02:00;0;1;230,5;mV;0,2305;V;0;0\r\n"
                         "2026-10-25T02:59:30+02:00;30;2;1,5;V;1,5;V;1;0\r\n");

    // Alone, the middle part cannot tell which pass of the repeated hour it
    // is in, and takes the first.
    ASSERT_EQ(run({parts[1], "--format", "jsonl"}), 0);
    const auto lines = test::splitLines(out.str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"time":"2026-10-25T02:00:00+02:00","elapsed_s":0,"number":1,)"
                        R"("value":null,"unit":"V","base_value":null,"base_unit":"V",)"
                        R"("ac":false,"overload":true})");
}

// The recorder's files of one recording, written with CR alone as line end
// as some editors save them: the rows are all there. The recording starts
// in the second pass of the repeated hour, which the first record of the
// next part, after the hour, tells.
TEST_F(Export, RecordsAfterTheRepeatedHourTellItsPassAcrossPartsAndLineEnds) {
    const std::string header = "\"ZRM log file!!!\"\r";
    const auto line = [](int n, const char* time) {
        return std::to_string(n) + ",\"\",\" 1.5\",\"V\",\"10/25/2026 " + time + "\"\r";
    };
    const fs::path first = home / "night.000", second = home / "night.001";
    std::ofstream(first, std::ios::binary)
        << header << line(1, "2:59:58 AM") << "broken\r" << line(2, "2:59:59 AM");
    std::ofstream(second, std::ios::binary) << header << line(1, "3:00:00 AM");

    // In the first pass, 2:59:59 would lie an hour and a second before 3:00:00+01:00; in the
    // second pass it is one second. The export takes the second, and the offset +01:00 reaches
    // back to the first record.
    ASSERT_EQ(run({first.string(), second.string()}), 0) << err.str();
    EXPECT_EQ(out.str(), "time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload\n"
                         "2026-10-25T02:59:58+01:00,0,1,1.5,V,1.5,V,0,0\n"
                         "2026-10-25T02:59:59+01:00,1,2,1.5,V,1.5,V,0,0\n"
                         "2026-10-25T03:00:00+01:00,2,1,1.5,V,1.5,V,0,0\n");
    EXPECT_EQ(err.str(), first.string() + ": 1 damaged line skipped\n");
}

TEST_F(Export, AFileThatIsNoLogFileStopsTheExportBeforeAnythingIsWritten) {
    // The header differs from the recorder's only in its capitals, which is enough to refuse the
    // file. It comes last, behind two good parts, so empty output shows that the files are checked
    // before any row is printed.
    std::ofstream(parts[2], std::ios::binary) << "\"ZRM LOG FILE!!!\"\r\n1,\"\",\" 1\",\"V\"\r\n";
    EXPECT_EQ(run({parts[0], parts[1], parts[2]}), 1);
    EXPECT_EQ(err.str(), "zrm-cli export: " + parts[2] + ": Wrong file format!\n");
    EXPECT_EQ(out.str(), "");

    std::ofstream(parts[2], std::ios::binary).flush(); // empty
    EXPECT_EQ(run({"--format", "jsonl", parts[2]}), 1);
    EXPECT_EQ(err.str(), "zrm-cli export: " + parts[2] + ": Wrong file format!\n");

    const std::string missing = (home / "data" / "ZRM.007").string();
    EXPECT_EQ(run({parts[0], missing}), 1);
    EXPECT_EQ(err.str(),
              "zrm-cli export: Cannot open " + missing + ": No such file or directory\n");
    EXPECT_EQ(out.str(), "");

    EXPECT_EQ(run({(home / "data").string()}), 1);
    EXPECT_NE(err.str().find("Is a directory"), std::string::npos) << err.str();
}

TEST_F(Export, CommandLineMistakes) {
    // In turn: no file, an unknown format, a dialect for a format that has none, an unknown
    // dialect, a misspelled option, and an option without its value.
    for (const cli::Args& args : {cli::Args{}, cli::Args{"--format", "xml", parts[0]},
                                  cli::Args{"--format", "jsonl", "--dialect", "data", parts[0]},
                                  cli::Args{"--dialect", "excel", parts[0]},
                                  cli::Args{"--frmat", "csv", parts[0]}, cli::Args{"--format"}}) {
        EXPECT_EQ(run(args), 2);
        EXPECT_TRUE(err.str().starts_with("zrm-cli export: ")) << err.str();
        EXPECT_EQ(out.str(), "");
    }
}

} // namespace
} // namespace zrm
