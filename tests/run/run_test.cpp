// End-to-end runs over a real pseudo-terminal: packets written to the master
// side travel through the tty to the program's serial port, the run and the
// recorder, and end up in the log files.
#include "base/startup.h"
#include "files/recorder.h"
#include "meter/meterstate.h"
#include "run/acquisitionrun.h"
#include "sim/encoder.h"
#include "sim/pseudoterminal.h"
#include "tests/run/runfixture.h"
#include "tests/testmeter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "tests/eventwait.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <termios.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using test::fileLines;
using test::waitFor;
using namespace std::chrono_literals;

// Collects what the run reports, so that a case can send its packets first and compare messages,
// list rows and statistics afterwards.
class FakeHost : public RunHost {
  public:
    QStringList messages;
    QStringList linkStatus; // every status shown, "" for a cleared one
    std::vector<std::string> rows;
    StatisticsPanels panels;

    void showStatistics(const StatisticsPanels& p) override { panels = p; }
    void showLinkStatus(const std::string& text) override {
        linkStatus << QString::fromStdString(text);
    }
    void message(const std::string& text) override { messages << QString::fromStdString(text); }
    void tooManyFiles() override { messages << QStringLiteral("Too many files!"); }
    void clearList() override { rows.clear(); }
    // The row is copied into a string, because the text behind a view need not outlive the call.
    void addListRow(std::string_view text) override { rows.emplace_back(text); }
};

// Two clocks drive a case: steady feeds the schedule and the run time, while the inherited now
// gives the records their time stamps. They move independently, so a case that lets ordinary time
// pass adds to both.
class RunTest : public test::RunFixture<FakeHost> {
  protected:
    // The terminal has to exist before start, which takes the port's name from pty.
    void SetUp() override {
        RunFixture::SetUp();
        openTerminal();
    }
    void start(const std::string& ini = "") {
        begin(QString::fromStdString(pty->slavePath()), ini);
    }
    // The callback reads steady at each call, so a case moves the run's time just by adding to the
    // member, without any real waiting.
    void beforeBegin() override {
        run->setMonotonicClock([this] { return steady; });
    }

    // Starts an hour past zero, so that a start time left at zero could not pass for a real one:
    // the 13 s checked in the run time case would come out as 3613 s.
    MonotonicTime steady = MonotonicTime{} + 3600s;
};

// The packet that starts the recording is not itself recorded, so four packets give three records,
// and record 1 holds the second packet's value.
TEST_F(RunTest, PacketsBecomeLogRecordsLineByLine) {
    start();
    EXPECT_EQ(run->phase(), AcquisitionRun::Phase::Waiting);
    send(1.5); // the first packet starts the recording
    ASSERT_EQ(run->phase(), AcquisitionRun::Phase::Running);
    send(-2.25);
    send(230.5, lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Ac));
    DisplayImage overload;
    // An overload shows the letter L among the digits instead of a number; the log must keep that
    // text, " 0L", as it stood on the display.
    overload.digits = {kNoDigit, 0, kDigitL, kNoDigit};
    overload.flags = lcdFlag(LcdBit::Ohm);
    sendBytes(encodePacket(overload));
    run->stop();

    const auto lines = fileLines(log(0));
    ASSERT_EQ(lines.size(), 4u);
    // The log's lines end in CR LF; the CR is still there after splitting and belongs to the
    // expected text.
    EXPECT_EQ(lines[0], "\"ZRM log file!!!\"\r");
    EXPECT_EQ(lines[1], "1,\"\",\"-2.25\",\"V\",\"12/5/2026 3:04:05 PM\"\r");
    EXPECT_EQ(lines[2], "2,\"AC\",\" 230.5\",\"V\",\"12/5/2026 3:04:05 PM\"\r");
    EXPECT_EQ(lines[3], "3,\"\",\" 0L\",\"ohm\",\"12/5/2026 3:04:05 PM\"\r");
    ASSERT_EQ(host.rows.size(), 3u);
    // The list row shows the same sample as log record 2, but with a 24-hour time and no year.
    EXPECT_EQ(host.rows[1], " 2\tAC  230.5 V\t12/05 15:04:05");
    EXPECT_TRUE(host.messages.isEmpty());
}

// Unlike the log, the statistics include the packet that starts the recording: the count is 3 and
// the minimum is 2, the very first value.
TEST_F(RunTest, StatisticsStartWithTheFirstReading) {
    start();
    send(2);
    send(4);
    send(3);
    EXPECT_EQ(state->stats.StatCount, 3);
    EXPECT_EQ(state->stats.StatMin, 2);
    EXPECT_EQ(state->stats.StatMax, 4);
    EXPECT_EQ(host.panels.min, "Min:2.0V");
}

// With two records a file, 1.0 only starts the recording, 1.1 and 1.2 fill the first file (three
// lines with the header), and 1.3 becomes record 1 of the second.
TEST_F(RunTest, RolloverToTheNextFileAtTheFileSize) {
    start("vFileSize=2\n");
    for (double v : {1.0, 1.1, 1.2, 1.3})
        send(v);
    run->stop();
    EXPECT_EQ(fileLines(log(0)).size(), 3u);
    const auto second = fileLines(log(1));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].substr(0, 10), "1,\"\",\" 1.3");
    EXPECT_EQ(host.rows.size(), 1u); // the list restarted with the new file
}

TEST_F(RunTest, BuffersHoldTheSamplesRecordedNotTheFileSize) {
    start("vFileSize=10000000\n");
    for (double v : {1.0, 1.1, 1.2})
        send(v);
    EXPECT_EQ(state->samples.FileRecordCount, 2);
    // Samples are stored from index 1, so the second one recorded, 1.2, is at index 2.
    EXPECT_EQ(state->samples.SampleValues[2], 1.2);
    // Ten million samples would take some 300 MB before the first was kept.
    EXPECT_LT(state->samples.SampleValues.capacity(), 100000u);
    EXPECT_LT(state->samples.SampleTimes.capacity(), 100000u);
    EXPECT_LT(state->samples.SampleAC.capacity(), 100000u);
    EXPECT_LT(state->samples.SampleUnits.capacity(), 100000u);
}

// Without continuous recording a packet adds no record of its own. The request is met with 2, the
// reading in hand when it was made, and the later packet 3 adds nothing.
TEST_F(RunTest, OneRecordsASingleSampleWithoutContinue) {
    config.continueTicked = false;
    start();
    send(1);
    send(2);
    EXPECT_EQ(fileLines(log(0)).size(), 1u); // header only
    state->run.OneSampleRequest = true;
    run->recordOneSample();
    send(3);
    const auto lines = fileLines(log(0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 8), "1,\"\",\" 2");
}

// The first pass after the start takes a sample at once, and the next ones fall due every 5 s from
// there, giving 0, 5 and 10.
TEST_F(RunTest, FixedRateScheduleAndRunTimeLimitFollowTheClock) {
    config.interval = 5;
    config.runTime = 12;
    start();
    send(1); // start at t = 0
    int recorded = 0;
    QObject::connect(run.get(), &AcquisitionRun::sampleRecorded, [&] { ++recorded; });
    std::vector<int> recordedAt;
    for (int t = 0; t <= 14 && run->phase() == AcquisitionRun::Phase::Running; ++t) {
        // The pass at t = 0 leaves the clocks alone, since it belongs to the same moment as the
        // start packet.
        now += (t == 0 ? 0s : 1s);
        steady += (t == 0 ? 0s : 1s);
        // The pass has finished by the time send returns, so a higher count means that this
        // second's packet was recorded.
        const int before = recorded;
        send(1 + t / 10.0);
        if (recorded > before)
            recordedAt.push_back(t);
    }
    EXPECT_EQ(recordedAt, (std::vector<int>{0, 5, 10}));
    // 12 s of run time: the pass at 13 whole seconds ends the run.
    EXPECT_EQ(run->phase(), AcquisitionRun::Phase::Idle);
    // The loop ends with the run and leaves steady at that moment, so the difference is the run's
    // length. The pass at 12 s did not end it: the limit has to be exceeded, not just reached.
    EXPECT_EQ(steady - state->run.StartTime, 13s);
    EXPECT_FALSE(run->running());
}

TEST_F(RunTest, WallClockStepsMoveTheTimeStampsButNotTheSchedule) {
    config.interval = 5;
    config.runTime = 20;
    start();
    send(1); // start
    int recorded = 0;
    QObject::connect(run.get(), &AcquisitionRun::sampleRecorded, [&] { ++recorded; });
    // One packet a second; the wall clock goes back an hour after 3 s (the
    // autumn change) and forward two hours after 12 s (spring, or a time sync).
    std::vector<int> recordedAt;
    for (int t = 0; t <= 22 && run->phase() == AcquisitionRun::Phase::Running; ++t) {
        // The jump is added on top of the usual second, and to the wall clock alone; steady below
        // goes on by one second a pass.
        now += t == 3 ? -1h + 1s : t == 12 ? 2h + 1s : t == 0 ? 0s : 1s;
        steady += t == 0 ? 0s : 1s;
        const int before = recorded;
        send(1 + t / 10.0);
        if (recorded > before)
            recordedAt.push_back(t);
    }
    EXPECT_EQ(recordedAt, (std::vector<int>{0, 5, 10, 15, 20}));
    EXPECT_EQ(run->phase(), AcquisitionRun::Phase::Idle); // 21 s of 20 s run time
    // The records keep the wall clock's times, steps and all.
    const auto lines = fileLines(log(0));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 22), "12/5/2026 3:04:05 PM\"\r");
    // Record 2 was taken at t = 5, after the step back: 3:04:10 less one hour. Record 4, at t =
    // 15, has both steps behind it, a net hour ahead: 4:04:20.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 22), "12/5/2026 2:04:10 PM\"\r");
    EXPECT_EQ(lines[4].substr(lines[4].size() - 22), "12/5/2026 4:04:20 PM\"\r");
}

TEST_F(RunTest, ResynchronisesAfterStrayBytes) {
    start();
    send(1);
    const Packet good = encodePacket(displayForValue(2, lcdFlag(LcdBit::Volt)));
    std::vector<std::uint8_t> garbled = {0x00, 0xFF, 0x3A, 0x17, 0x5C};
    garbled.insert(garbled.end(), good.begin(), good.end());
    // The valid packet carrying 2 is lost with the stray bytes in front of it, so the records go
    // on with 3 and 4, numbered without a gap.
    sendBytes(garbled); // misaligned: rejected, the buffered input goes
    send(3);
    send(4);
    run->stop();
    const auto lines = fileLines(log(0));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 8), "1,\"\",\" 3");
    EXPECT_EQ(lines[2].substr(0, 8), "2,\"\",\" 4");
}

TEST_F(RunTest, VanishedPortEndsTheRunKeepingTheRecords) {
    // With reconnecting turned off, a lost port ends the run instead of leaving it waiting for the
    // device to return.
    start("Reconnect=0\n");
    send(1);
    send(2);
    // The name is taken now because pty is null after the reset, and the expected message needs
    // it.
    const QString device = QString::fromStdString(pty->slavePath());
    pty.reset(); // the other end goes away
    ASSERT_TRUE(waitFor([&] { return run->phase() == AcquisitionRun::Phase::Idle; }));
    EXPECT_FALSE(run->running());
    EXPECT_TRUE(state->samples.LogFileClosed);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.messages[0],
              "The connection to " + device + " was lost: the device was unplugged or closed");
    EXPECT_EQ(fileLines(log(0)).size(), 2u);
}

TEST_F(RunTest, PortThatCannotBeOpenedLeavesTheProgramIdle) {
    make();
    run->setPortOverride(QStringLiteral("/dev/zrm-no-such-port"));
    EXPECT_FALSE(run->begin());
    EXPECT_EQ(run->phase(), AcquisitionRun::Phase::Idle);
    EXPECT_FALSE(run->running());
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains("/dev/zrm-no-such-port"))
        << host.messages[0].toStdString();
}

// Begin already needs the data folder (it takes the folder's lock); a folder
// that goes away before the first packet stops the run there.
TEST_F(RunTest, DataFolderThatCannotBeWrittenStopsTheRunWithAMessage) {
    const QString data = QString::fromStdString((home / "data").string());
    // A regular file under the folder's name blocks it for every user, root included, which
    // permission bits would not do.
    std::ofstream(home / "data") << "a file where the folder should be";
    make();
    run->setPortOverride(QString::fromStdString(pty->slavePath()));
    EXPECT_FALSE(run->begin());
    EXPECT_EQ(run->phase(), AcquisitionRun::Phase::Idle);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(data)) << host.messages[0].toStdString();
    run.reset();
    recorder.reset();
    // Emptied so that the count of one message below covers the second failure alone.
    host.messages.clear();

    fs::remove(home / "data");
    start();
    // The run has begun with a usable folder, which is now swapped for a file; the first packet,
    // which should start the recording, is what meets the failure.
    fs::remove_all(home / "data");
    std::ofstream(home / "data") << "a file where the folder should be";
    send(1);
    EXPECT_EQ(run->phase(), AcquisitionRun::Phase::Idle);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(data)) << host.messages[0].toStdString();
}

// The same settings object is read after each rewrite of the file, so the checks hold only while
// readPortSettings goes back to the file every time.
TEST_F(RunTest, PortSettingsComeFromTheSettingsFileAtEveryBegin) {
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before anything reads it.
    std::ofstream(home / "ZRM.ini")
        << "[ZRM]\nCOM=3\nBaud=9600\nParity=Even\nDataBit=7\nStopBit=2\n";
    context = std::make_unique<AppContext>();
    state = std::make_unique<MeterState>(MeterState{*context});
    test::initialise(*state, home.string());
    QString error;
    const PortSettings port = readPortSettings(state->context.settings, &error);
    EXPECT_TRUE(error.isEmpty());
    // COM numbers count from 1 and the ttyS devices from 0, so COM=3 means ttyS2, and COM=0, tried
    // at the end, has no device.
    EXPECT_EQ(port.device, "/dev/ttyS2");
    EXPECT_EQ(port.lineText, "9600,E,7,2");
    EXPECT_EQ(port.baud, 9600);
    EXPECT_EQ(port.parity, Parity::Even);
    EXPECT_EQ(port.dataBits, 7);
    EXPECT_EQ(port.stopBits, StopBits::Two);

    std::ofstream(home / "ZRM.ini") << "[ZRM]\nDevice=" << pty->slavePath() << "\nBaud=fast\n";
    readPortSettings(state->context.settings, &error);
    EXPECT_TRUE(error.contains("fast")) << error.toStdString();

    // An empty Baud= is an empty speed, not the default 2400; a long one is
    // cut to the 19 characters the key holds.
    std::ofstream(home / "ZRM.ini") << "[ZRM]\nDevice=" << pty->slavePath() << "\nBaud=\n";
    PortSettings odd = readPortSettings(state->context.settings, &error);
    // The file names no parity, data bits or stop bits, so the rest of the text shows their
    // defaults: N, 8 and 1.
    EXPECT_EQ(odd.lineText, ",N,8,1");
    EXPECT_TRUE(error.contains("speed \"\"")) << error.toStdString();
    std::ofstream(home / "ZRM.ini")
        << "[ZRM]\nDevice=" << pty->slavePath() << "\nBaud=12345678901234567890123\n";
    odd = readPortSettings(state->context.settings, &error);
    EXPECT_EQ(odd.lineText, "1234567890123456789,N,8,1");

    std::ofstream(home / "ZRM.ini") << "[ZRM]\nCOM=0\n";
    readPortSettings(state->context.settings, &error);
    EXPECT_TRUE(error.contains("COM0")) << error.toStdString();
}

TEST_F(RunTest, BeginOpensThePortWithTheStoredLineSettings) {
    // Both keys are given, and Device wins over COM: the port opened is the pseudo-terminal, not
    // ttyS2.
    std::ofstream(home / "ZRM.ini") << "[ZRM]\nCOM=3\nDevice=" << pty->slavePath()
                                    << "\nBaud=9600\nParity=None\nDataBit=8\nStopBit=1\n";
    make();
    ASSERT_TRUE(run->begin()) << host.messages.join("; ").toStdString();
    EXPECT_EQ(run->device().toStdString(), pty->slavePath());
    termios line{};
    // Line settings belong to the terminal and not to a descriptor, so the fixture's own
    // descriptor sees the speed that the run set through its port.
    ASSERT_EQ(tcgetattr(pty->slaveFd(), &line), 0);
    EXPECT_EQ(cfgetispeed(&line), speed_t(B9600));

    run->stop(); // the next Begin reads the file afresh
    std::ofstream(home / "ZRM.ini") << "[ZRM]\nDevice=" << pty->slavePath() << "\nBaud=4800\n";
    ASSERT_TRUE(run->begin());
    ASSERT_EQ(tcgetattr(pty->slaveFd(), &line), 0);
    EXPECT_EQ(cfgetispeed(&line), speed_t(B4800));
}

} // namespace
} // namespace zrm
