/*
 * Records from a simulated meter while publishing to a real MQTT broker, then compares what a
 * subscriber received with the log file of the same run. Messages and log records are both reduced
 * to number, value and unit, so they can be compared as plain lists. The record command runs in
 * the test's own thread and its event loop drives the timers a test sets up, which is how the
 * broker can be stopped and restarted during a recording. Subscribers are connected before the
 * recording starts, and a test waits for the arrivals it needs before it compares.
 */
#include "cli/commands.h"
#include "files/logformat.h"
#include "sim/demometer.h"

#include "tests/mqttbroker.h"
#include "tests/support.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;

using test::TestBroker;
using test::TestSubscriber;
using test::waitFor;

// What a message and a log record have in common.
struct Sample {
    int number = 0;
    std::string value; // empty for an overload
    std::string unit;
    // Lets whole vectors be compared, so that a lost, repeated, reordered or altered sample makes
    // the lists unequal.
    bool operator==(const Sample&) const = default;
};

std::string jsonField(const std::string& json, const std::string& key) {
    // Group 1 is the value as written, group 2 the text inside the quotes, which takes part only
    // when the value is a string. So "unit":"mV" gives mV, and "value":null gives the word null. A
    // string is cut at its first quote, even an escaped one, which suffices for the names and
    // units used here.
    const std::regex pattern("\"" + key + "\":(\"([^\"]*)\"|[^,}]*)");
    std::smatch match;
    if (!std::regex_search(json, match, pattern))
        return "<missing>";
    return match[2].matched ? match[2].str() : match[1].str();
}

Sample fromMessage(const std::string& json) {
    // An overload is null in a message and 0L in a log record; both are turned into an empty
    // string so that they compare equal. The value stays text, so a difference in the digits
    // printed counts too.
    const std::string value = jsonField(json, "value");
    return {std::stoi(jsonField(json, "number")), value == "null" ? "" : value,
            jsonField(json, "unit")};
}

std::vector<Sample> logRecords(const fs::path& file) {
    std::vector<Sample> records;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line); // header
    // The groups are number, AC mark, value and unit. The time is left out, and so is an anchor at
    // the end, so the carriage return that getline leaves on the line does no harm.
    const std::regex record(R"rx(^(\d+),"(AC)?","([^"]*)","([^"]*)",".*)rx");
    while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, record))
            continue;
        std::string value = match[3].str();
        // The log pads values with blanks and the messages do not: " 1.5" has to become "1.5".
        value.erase(0, value.find_first_not_of(' '));
        if (value.find("0L") != std::string::npos)
            value.clear();
        records.push_back({std::stoi(match[1].str()), value, match[4].str()});
    }
    return records;
}

class PublishRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(meter.start(&error)) << error.toStdString();
    }
    // The environment belongs to the process, so a password set by one test would otherwise reach
    // the next. The brokers are local to the test bodies and are gone before their folder is
    // removed here.
    void TearDown() override {
        ::unsetenv("ZRM_MQTT_PASSWORD");
        fs::remove_all(home);
        fs::remove_all(brokerFolder);
    }

    int record(std::vector<std::string> extra) {
        cli::Args args = {"--home", home.string(), "--port", meter.devicePath().toStdString()};
        args.insert(args.end(), extra.begin(), extra.end());
        return cli::runRecord(args, out, err);
    }

    std::vector<Sample> received(TestSubscriber& subscriber) {
        std::vector<Sample> samples;
        for (const auto& payload : subscriber.payloads())
            samples.push_back(fromMessage(payload));
        return samples;
    }

    // Counts lines, not occurrences: each comparison adds 0 or 1, so a text found twice in a line
    // counts once.
    std::size_t linesContaining(const std::string& text) const {
        std::size_t count = 0;
        for (const auto& line : test::splitLines(err.str()))
            count += line.find(text) != std::string::npos;
        return count;
    }

    fs::path home = test::makeTempFolder("zrm-publish");
    fs::path brokerFolder = test::makeTempFolder("zrm-broker");
    DemoMeter meter;
    std::ostringstream out, err;
};

TEST_F(PublishRecord, EverySampleArrivesOnceAsTheLogFileHoldsIt) {
    meter.setInterval(std::chrono::milliseconds(20)); // only the samples count here
    TestBroker broker(brokerFolder);
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/bench1");
    TestSubscriber status(broker.port(), "lab/bench1/status");
    ASSERT_EQ(record({"--samples", "12", "--publish", broker.url("lab/bench1"), "--device-name",
                      "bench1"}),
              0)
        << err.str();
    // The offline message may reach the subscriber after the command has returned, so it is waited
    // for. Comparing the list at once could find only the online message.
    ASSERT_TRUE(waitFor([&] { return status.count() >= 2; }));
    EXPECT_EQ(status.payloads(),
              (std::vector<std::string>{R"({"status":"online","device":"bench1"})",
                                        R"({"status":"offline","device":"bench1"})"}));
    const auto logged = logRecords(home / "data" / "ZRM.000");
    ASSERT_EQ(logged.size(), 12u);
    // The run ended once the broker had acknowledged every sample.
    ASSERT_TRUE(subscriber.settle());
    EXPECT_EQ(received(subscriber), logged);

    const std::string first = subscriber.payloads().front();
    EXPECT_EQ(jsonField(first, "device"), "bench1");
    for (const char* key : {"time", "elapsed_s", "base_value", "base_unit", "ac", "overload"})
        EXPECT_NE(jsonField(first, key), "<missing>") << key << " in " << first;
    EXPECT_EQ(linesContaining("Publishing to " + broker.url("lab/bench1")), 1u) << err.str();
}

// The streamed row, the message and the log record of a sample carry the one
// instant the sample was stamped with: the row and the message to the
// millisecond, the record to the second.
TEST_F(PublishRecord, ASampleCarriesOneInstantInItsRowItsMessageAndItsRecord) {
    meter.setInterval(std::chrono::milliseconds(20)); // only the samples count here
    TestBroker broker(brokerFolder);
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/instant");
    ASSERT_EQ(
        record({"--samples", "8", "--format", "jsonl", "--publish", broker.url("lab/instant")}), 0)
        << err.str();
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= 8; }));
    std::map<std::string, std::string> messageTimes;
    // Keyed by the sample number, so a row finds its message whatever the order of arrival.
    for (const std::string& payload : subscriber.payloads())
        messageTimes[jsonField(payload, "number")] = jsonField(payload, "time");
    const auto rows = test::splitLines(out.str());
    const auto records = test::fileLines(home / "data" / "ZRM.000");
    ASSERT_EQ(rows.size(), 8u);
    // Eight records and the header, which is why row i belongs to records[i + 1] below.
    ASSERT_EQ(records.size(), 9u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string number = jsonField(rows[i], "number");
        const std::string time = jsonField(rows[i], "time");
        EXPECT_EQ(messageTimes[number], time) << rows[i];
        // The length fixes the form: 10 for the date, 1 for the T, 8 for the time, 4 for the
        // milliseconds and 6 for the offset make 29.
        ASSERT_EQ(time.size(), 29u) << time; // 2026-12-14T20:30:05.250+00:00
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        // The last %d stops at the point, so the milliseconds and the offset are dropped, as the
        // log record has neither.
        ASSERT_EQ(std::sscanf(time.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour,
                              &minute, &second),
                  6);
        using namespace std::chrono;
        // The parts are taken as local time without any conversion, because the row shows local
        // time with its offset and the record shows the same wall clock. The year type needs its
        // full name, as the local variable hides the short one.
        const DateTime local = local_days{std::chrono::year{year} / month / day} + hours{hour} +
                               minutes{minute} + seconds{second};
        // The comma and quotes around the time make this match the whole field rather than a part
        // of it.
        EXPECT_NE(records[i + 1].find(",\"" + usDateTimeText(local) + "\""), std::string::npos)
            << records[i + 1] << " against " << time;
    }
}

TEST_F(PublishRecord, SamplesOfABrokerOutageArriveWhenItIsBack) {
    TestBroker broker(brokerFolder);
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/gap");
    // The outage follows the samples, not the clock: the broker goes once two
    // have arrived and comes back once four more were recorded without it.
    enum class Outage { Before, During, Over } outage = Outage::Before;
    std::size_t rowsAtStop = 0;
    std::string restartError;
    QTimer watch;
    // Runs inside the event loop of record(), between samples. If 3 rows are out when the broker
    // stops, it starts again at the first look that finds 7, which leaves samples to be recorded
    // after the outage.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::size_t rows = test::splitLines(out.str()).size();
        if (outage == Outage::Before && subscriber.count() >= 2) {
            broker.stop();
            rowsAtStop = rows;
            outage = Outage::During;
        } else if (outage == Outage::During && rows >= rowsAtStop + 4) {
            // Set before the attempt, so a failed start is not tried again at the next tick.
            outage = Outage::Over;
            try {
                broker.start();
            } catch (const std::exception& error) {
                // An exception must not pass through Qt's event loop. Its text is kept and
                // asserted once the recording has ended.
                restartError = error.what();
            }
        }
    });
    watch.start(5);
    const int status = record({"--samples", "12", "--publish", broker.url("lab/gap")});
    watch.stop();
    ASSERT_EQ(restartError, "");
    // Had the recording ended before the broker was back, the comparisons below would say nothing
    // about an outage.
    ASSERT_EQ(outage, Outage::Over) << "stopped after " << rowsAtStop << " rows";
    ASSERT_EQ(status, 0) << err.str();

    const auto logged = logRecords(home / "data" / "ZRM.000");
    ASSERT_EQ(logged.size(), 12u);
    ASSERT_TRUE(subscriber.settle());
    // QoS 1 may repeat a sample whose acknowledgement the outage took; every
    // copy matches the log file, and the order of first arrivals is kept.
    std::vector<Sample> firstCopies;
    for (const Sample& sample : received(subscriber)) {
        // Sample numbers start at 1, the vector at 0. at() throws for a number that was never
        // logged.
        EXPECT_EQ(sample, logged.at(sample.number - 1));
        // Keeps a sample only if its number is higher than all before it: arrivals 1,2,3,2,3,4
        // become 1,2,3,4. If 3 came before the first 2, the 2 would be dropped and the final
        // comparison would fail.
        if (firstCopies.empty() || sample.number > firstCopies.back().number)
            firstCopies.push_back(sample);
    }
    EXPECT_EQ(firstCopies, logged);
    EXPECT_EQ(
        linesContaining("The connection to the broker 127.0.0.1:" + std::to_string(broker.port()) +
                        " was lost; samples wait in the queue"),
        1u)
        << err.str();
    // Together with the check above, this shows that the one message about waiting samples is the
    // full one and is not repeated during the outage.
    EXPECT_EQ(linesContaining("samples wait in the queue"), 1u) << err.str();
    // Once for the first connection and once for the one after the outage.
    EXPECT_EQ(linesContaining("Publishing to"), 2u) << err.str();
}

TEST_F(PublishRecord, ABrokerWithPasswordsTakesThePasswordFileAndRefusesAWrongPassword) {
    meter.setInterval(std::chrono::milliseconds(20)); // only the samples count here
    TestBroker broker(brokerFolder, "bench", "correct horse");
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/pw", "bench", "correct horse");
    const std::string passwordFile = (home / "secret").string();
    // The line end is not part of the password: the broker accepts the login although the file
    // ends in a newline.
    std::ofstream(passwordFile) << "correct horse\n";
    ::chmod(passwordFile.c_str(), 0600);
    ASSERT_EQ(record({"--samples", "3", "--publish", broker.url("lab/pw", "bench"),
                      "--password-file", passwordFile}),
              0)
        << err.str();
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= 3; }));
    EXPECT_EQ(received(subscriber), logRecords(home / "data" / "ZRM.000"));
    EXPECT_EQ(err.str().find("correct horse"), std::string::npos);

    // A wrong password: one line, the recording goes on to its end.
    out.str("");
    err.str("");
    ::setenv("ZRM_MQTT_PASSWORD", "wrong horse", 1);
    // No password file this time, so the password comes from the environment. The status is 1
    // because nothing was published, even though all six samples were recorded.
    EXPECT_EQ(record({"--samples", "6", "--publish", broker.url("lab/pw", "bench")}), 1);
    EXPECT_EQ(linesContaining("refused the user name or password"), 1u) << err.str();
    EXPECT_EQ(linesContaining("6 samples were not published"), 1u) << err.str();
    EXPECT_EQ(err.str().find("wrong horse"), std::string::npos);
    EXPECT_EQ(test::splitLines(out.str()).size(), 6u);
    // Six and not nine: the second run started a new file instead of adding to the three records
    // of the first.
    EXPECT_EQ(logRecords(home / "data" / "ZRM.000").size(), 6u);
    // Still the three messages of the first run.
    EXPECT_EQ(subscriber.count(), 3u);
}

TEST_F(PublishRecord, RefusesUnsafeOrMalformedOptionsBeforeRecording) {
    const std::string openFile = (home / "open").string();
    std::ofstream(openFile) << "pw\n";
    ::chmod(openFile.c_str(), 0644);
    const std::string nulFile = (home / "nul").string();
    // The length is given because a plain literal would end at its NUL byte, leaving a file with
    // nothing but "p".
    std::ofstream(nulFile) << std::string("p\0w\n", 4);
    ::chmod(nulFile.c_str(), 0600);
    // %0A decodes to a line feed, and %ED%A0%80 to the bytes of a surrogate, which UTF-8 does not
    // allow. The file others can read also serves the cases without a user or without --publish;
    // there the combination of options is reported, not the file's mode.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--publish", "mqtt://al%0Aice@localhost/t"},
         "the user name in the broker URL holds a control character"},
        {{"--publish", "mqtt://localhost/lab/%ED%A0%80"},
         "the topic in the broker URL is not valid UTF-8"},
        {{"--publish", "mqtt://bench@localhost/t", "--password-file", nulFile},
         "holds a NUL byte in its first line"},
        {{"--publish", "mqtt://bench:pw@localhost/t"}, "must not hold a password"},
        {{"--publish", "mqtt://bench@localhost/t", "--password-file", openFile},
         "can be read by others"},
        {{"--publish", "mqtt://localhost/t", "--password-file", openFile}, "needs a user"},
        {{"--password-file", openFile}, "go with --publish"},
        {{"--publish", "http://localhost/t"}, "mqtt://"},
    };
    for (const auto& [extra, reason] : cases) {
        SCOPED_TRACE(reason);
        err.str("");
        std::vector<std::string> args = {"--samples", "1"};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(record(args), 2);
        EXPECT_NE(err.str().find(reason), std::string::npos) << err.str();
        // The password from the URL must not be repeated in the error message.
        EXPECT_EQ(err.str().find(":pw@"), std::string::npos);
    }
    // Checked after all the cases, so none of them got as far as creating a log file.
    EXPECT_FALSE(fs::exists(home / "data" / "ZRM.000"));
}

} // namespace
} // namespace zrm
