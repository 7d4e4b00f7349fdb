#include "cli/commands.h"
#include "meter/demometer.h"

#include <QTimer>

#include "tests/support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

class Record : public ::testing::Test {
  protected:
    void SetUp() override {
        home = test::makeTempFolder("zrm-record");
        QString error;
        ASSERT_TRUE(meter.start(&error)) << error.toStdString();
    }
    void TearDown() override { fs::remove_all(home); }

    int record(std::vector<std::string> extra) {
        cli::Args args = {"--home", home.string(), "--port", meter.devicePath().toStdString()};
        args.insert(args.end(), extra.begin(), extra.end());
        return cli::runRecord(args, out, err);
    }

    std::vector<std::string> lines(const std::string& text) const { return test::splitLines(text); }

    fs::path home;
    DemoMeter meter;
    std::ostringstream out, err;
};

TEST_F(Record, PrintsOneRowPerSampleAndWritesTheLogFile) {
    ASSERT_EQ(record({"--samples", "3"}), 0) << err.str();
    const auto rows = lines(out.str());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(0, 3), " 1\t");
    EXPECT_EQ(rows[2].substr(0, 3), " 3\t");
    std::ifstream log(home / "data" / "ZRM.000");
    std::string header;
    std::getline(log, header);
    EXPECT_EQ(header, "\"ZRM log file!!!\"\r");
    int records = 0;
    for (std::string line; std::getline(log, line);)
        ++records;
    EXPECT_EQ(records, 3);
}

// The live rows are those an export of the log file gives, with the live
// clock's milliseconds.
TEST_F(Record, FormatPrintsTheExportRowsOfTheRecordedSamples) {
    ASSERT_EQ(record({"--samples", "3", "--format", "jsonl"}), 0) << err.str();
    const auto live = lines(out.str());
    ASSERT_EQ(live.size(), 3u);
    EXPECT_NE(live[0].find(R"("elapsed_s":0,)"), std::string::npos) << live[0];

    std::ostringstream exported;
    ASSERT_EQ(
        cli::runExport({"--format", "jsonl", (home / "data" / "ZRM.000").string()}, exported, err),
        0);
    const auto fromFile = lines(exported.str());
    ASSERT_EQ(fromFile.size(), 3u);
    const std::regex milliseconds(R"re(("time":"[^"]*:\d\d)\.\d{3})re");
    const std::regex elapsed(R"re("elapsed_s":[0-9.]+,)re");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::regex_search(live[i], milliseconds)) << live[i];
        const std::string liveWithoutMs = std::regex_replace(live[i], milliseconds, "$1");
        EXPECT_EQ(std::regex_replace(liveWithoutMs, elapsed, ""),
                  std::regex_replace(fromFile[i], elapsed, ""));
    }

    out.str({});
    ASSERT_EQ(record({"--samples", "2", "--format", "csv"}), 0) << err.str();
    const auto csv = lines(out.str());
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[0], "time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload");
    EXPECT_TRUE(csv[2].find(",2,") != std::string::npos) << csv[2];
}

TEST_F(Record, TerminationClosesTheFileWithWhatWasRecorded) {
    QTimer::singleShot(1500, [] { std::raise(SIGTERM); });
    ASSERT_EQ(record({"--seconds", "100"}), 0) << err.str();
    const auto rows = lines(out.str());
    EXPECT_GE(rows.size(), 2u);
    std::ifstream log(home / "data" / "ZRM.000");
    std::string line;
    std::size_t fileLines = 0;
    while (std::getline(log, line))
        ++fileLines;
    EXPECT_EQ(fileLines, rows.size() + 1);
}

TEST_F(Record, PortThatCannotBeOpenedIsAOneLineError) {
    EXPECT_EQ(cli::runRecord({"--home", home.string(), "--port", "/dev/zrm-none"}, out, err), 1);
    EXPECT_EQ(out.str(), "");
    const std::string message = err.str();
    EXPECT_NE(message.find("/dev/zrm-none"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
}

TEST_F(Record, RejectsBadOptions) {
    EXPECT_EQ(record({"--samples", "2", "--seconds", "3"}), 2);
    EXPECT_EQ(record({"--interval", "soon"}), 2);
    EXPECT_EQ(record({"--format", "xml"}), 2);
}

} // namespace
} // namespace zrm
