/*
 * Runs the record command against simulated meters and checks its rows, its messages, its exit
 * status and the log files it leaves. Most tests call the command in their own thread: it blocks
 * there and runs an event loop, so timers made beforehand feed packets, pull the plug or raise a
 * signal while it records. Two tests need a separate process, one as a rival recorder that can be
 * killed and one to run under another user. In these tests status 2 stands for a wrong option and
 * status 1 for a port or folder that cannot be used.
 */
#include "cli/commands.h"
#include "sim/demometer.h"
#include "sim/pseudoterminal.h"
#include "sim/scenarios.h"

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "tests/recorderprocess.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;

// Calls `act` once, as soon as `happened` holds; asked from the event loop
// of the command under test.
class When {
  public:
    When(std::function<bool()> happened, std::function<void()> act) {
        // The connection ends with the timer, so nothing is called once this object is gone.
        // Whatever the two functions refer to has to live at least as long, which the tests ensure
        // by declaring their meters and streams first.
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll,
                         [this, happened = std::move(happened), act = std::move(act)] {
                             if (!happened())
                                 return;
                             // Stopped before the action, so that it cannot run twice even if it
                             // processes events itself.
                             m_poll.stop();
                             act();
                         });
        m_poll.start(5);
    }

  private:
    QTimer m_poll;
};

// When `text` has been written to `stream`.
std::function<bool()> said(const std::ostringstream& stream, std::string text) {
    return
        [&stream, text = std::move(text)] { return stream.str().find(text) != std::string::npos; };
}

// When `stream` holds at least `count` lines.
std::function<bool()> linesOut(const std::ostringstream& stream, std::size_t count) {
    return [&stream, count] { return test::splitLines(stream.str()).size() >= count; };
}

class Record : public ::testing::Test {
  protected:
    void SetUp() override {
        home = test::makeTempFolder("zrm-record");
        // The recordings take a sample per packet: a fast meter ends them soon.
        meter.setInterval(std::chrono::milliseconds(10));
        QString error;
        ASSERT_TRUE(meter.start(&error)) << error.toStdString();
    }
    void TearDown() override { fs::remove_all(home); }

    // Blocks until the recording has ended. The streams are not emptied here, so a second call in
    // the same test adds to the text of the first unless the test clears them.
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
    // getline removes the line feed only; the carriage return shows that the file's lines end in
    // CR LF.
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
    // The elapsed time counts from the first sample, not from the start of the command, so the
    // first row has exactly 0.
    EXPECT_NE(live[0].find(R"("elapsed_s":0,)"), std::string::npos) << live[0];

    std::ostringstream exported;
    ASSERT_EQ(
        cli::runExport({"--format", "jsonl", (home / "data" / "ZRM.000").string()}, exported, err),
        0);
    const auto fromFile = lines(exported.str());
    ASSERT_EQ(fromFile.size(), 3u);
    // Matches a time up to its seconds as group 1, then the three decimals: replacing with $1
    // turns 20:30:05.250 into 20:30:05, the form a log file can give.
    const std::regex milliseconds(R"re(("time":"[^"]*:\d\d)\.\d{3})re");
    // Left out of the comparison altogether: the live value is measured in milliseconds, the one
    // from the file is the difference of whole seconds, and the two may differ.
    const std::regex elapsed(R"re("elapsed_s":[0-9.]+,)re");
    for (std::size_t i = 0; i < 3; ++i) {
        // Without this check, live rows lacking milliseconds would pass the comparison unnoticed,
        // as there would be nothing to remove.
        EXPECT_TRUE(std::regex_search(live[i], milliseconds)) << live[i];
        const std::string liveWithoutMs = std::regex_replace(live[i], milliseconds, "$1");
        EXPECT_EQ(std::regex_replace(liveWithoutMs, elapsed, ""),
                  std::regex_replace(fromFile[i], elapsed, ""));
    }

    out.str({});
    ASSERT_EQ(record({"--samples", "2", "--format", "csv"}), 0) << err.str();
    const auto csv = lines(out.str());
    // The header and two rows. The header belongs to CSV alone: the three samples in JSON lines
    // above gave three lines.
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[0], "time,elapsed_s,number,value,unit,base_value,base_unit,ac,overload");
    EXPECT_TRUE(csv[2].find(",2,") != std::string::npos) << csv[2];
}

TEST_F(Record, TerminationClosesTheFileWithWhatWasRecorded) {
    // Raised inside the command's event loop once two rows are out. The command has to catch the
    // signal, or it would end the whole test program.
    When terminate(linesOut(out, 2), [] { std::raise(SIGTERM); });
    ASSERT_EQ(record({"--seconds", "100"}), 0) << err.str();
    const auto rows = lines(out.str());
    // More samples may be taken between the signal and the end of the recording, so only the lower
    // limit is certain.
    EXPECT_GE(rows.size(), 2u);
    std::ifstream log(home / "data" / "ZRM.000");
    std::string line;
    std::size_t fileLines = 0;
    while (std::getline(log, line))
        ++fileLines;
    // Each printed row is in the file, below the one header line, so nothing was lost by stopping
    // early.
    EXPECT_EQ(fileLines, rows.size() + 1);
}

TEST_F(Record, PortThatCannotBeOpenedIsAOneLineError) {
    const std::string notSerial =
        ": it is not a serial port (a meter's port is a device such as /dev/ttyUSB0)";
    // A path that does not exist, a device that is no serial line, and a folder. The last two get
    // the same answer.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/zrm-none",
         ": there is no such device (is the meter's cable or USB adapter plugged in?)"},
        {"/dev/null", notSerial},
        {home.string(), notSerial},
    };
    for (const auto& [device, reason] : cases) {
        // Fresh streams for each case, so each message is compared in full and not behind the one
        // before.
        std::ostringstream rows, messages;
        EXPECT_EQ(cli::runRecord({"--home", home.string(), "--port", device}, rows, messages), 1);
        EXPECT_EQ(rows.str(), "");
        EXPECT_EQ(messages.str(), "zrm-cli record: Cannot open the port " + device + reason + "\n");
    }
}

TEST_F(Record, ANetworkPortThatCannotBeUsedIsRefusedBeforeAnythingOpens) {
    // The URL is checked in steps: the port is missing, it lies above 65535, or the scheme is
    // unknown. The status is 1, as for a device that cannot be opened, and not the 2 of a wrong
    // option.
    const std::pair<std::string, std::string> cases[] = {
        {"tcp://127.0.0.1", "tcp://127.0.0.1 has no port: write tcp://127.0.0.1:PORT"},
        {"rfc2217://127.0.0.1:70000",
         "rfc2217://127.0.0.1:70000: the port 70000 is out of range (1 to 65535)"},
        {"telnet://127.0.0.1:23", "Unknown kind of port telnet://: a network meter is "
                                  "tcp://HOST:PORT or rfc2217://HOST:PORT"},
    };
    for (const auto& [url, reason] : cases) {
        std::ostringstream rows, messages;
        EXPECT_EQ(cli::runRecord({"--home", home.string(), "--port", url}, rows, messages), 1);
        EXPECT_EQ(rows.str(), "");
        EXPECT_EQ(messages.str(), "zrm-cli record: " + reason + "\n");
        EXPECT_FALSE(fs::exists(home / "data" / "ZRM.000")) << url;
    }
}

// A meter behind a raw network port: a server of the test's own sends the
// scenario's packets to whoever connects, as a serial server's raw mode does.
TEST_F(Record, ARawNetworkPortRecordsThePacketsTheMeterSent) {
    QTcpServer server;
    // Port 0 lets the system pick a free one, which is read back for the URL below; a fixed number
    // could be taken already.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = nullptr;
    // The socket is a child of the server and is deleted along with it, so the test only borrows
    // the pointer.
    QObject::connect(&server, &QTcpServer::newConnection,
                     [&] { peer = server.nextPendingConnection(); });
    std::size_t step = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        // Nothing is sent or counted before the command has connected, so the first packet it gets
        // is step 0 of the scenario.
        if (!peer)
            return;
        const auto packet = scenarioStep("volts", step++);
        peer->write(reinterpret_cast<const char*>(packet.data()),
                    static_cast<qint64>(packet.size()));
    });
    feed.start(10);
    const std::string url = "tcp://127.0.0.1:" + std::to_string(server.serverPort());
    cli::Args args = {"--home", home.string(), "--port", url, "--samples", "5"};
    ASSERT_EQ(cli::runRecord(args, out, err), 0) << err.str();

    const auto rows = lines(out.str());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(lines(err.str()).front(), "zrm-cli record: Waiting for the meter on " + url + "…");
    // The log holds the header and the five samples the rows show.
    const auto recorded = test::fileLines(home / "data" / "ZRM.000");
    ASSERT_EQ(recorded.size(), 6u);
    // Each row starts with a blank and its number, so this checks that the rows run from 1 to 5
    // without a gap or a repeat.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(0, rows[i].find('\t')), " " + std::to_string(i + 1));
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order in which a folder lists its entries is not specified; sorted names can be compared
    // between two moments.
    std::sort(names.begin(), names.end());
    return names;
}

// Tells a file that is still the same from a new one under the same name, which a list of names
// cannot show. A failed stat gives 0.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Two recorders on one folder: the second leaves the first's files alone and
// says who holds them; once the holder is killed, its recording is moved aside
// rather than replaced.
TEST_F(Record, ASecondRecorderTouchesNothingAndAKilledOnesRecordingIsMovedAside) {
    const fs::path data = home / "data";
    std::string killedRecording;
    {
        // A process of its own, since the message under test names the holder by its process
        // number and the holder has to be killed later.
        test::RecorderProcess first(home, meter.devicePath());
        ASSERT_TRUE(first.waitForRecords(2)) << first.errors().toStdString();
        const auto before = entries(data);
        const ino_t file = inodeOf(data / "ZRM.000");
        // Runs in the test process on the same home folder, while the first recorder still holds
        // it.
        EXPECT_EQ(record({"--samples", "1"}), 1);
        EXPECT_EQ(out.str(), "");
        const std::string message = err.str();
        EXPECT_NE(message.find("process " + std::to_string(first.pid())), std::string::npos)
            << message;
        EXPECT_NE(message.find("--home"), std::string::npos) << message;
        EXPECT_EQ(entries(data), before);
        EXPECT_EQ(inodeOf(data / "ZRM.000"), file) << "the first's file was replaced";
        const int recorded = first.records();
        // One more record than before shows that the refused attempt did not disturb the running
        // recording.
        ASSERT_TRUE(first.waitForRecords(recorded + 1)) << "the first goes on recording";

        first.kill();
        // Read after the kill, when the file can no longer grow. This last line identifies the
        // recording once it has been moved.
        killedRecording = test::fileLines(data / "ZRM.000").back();
    }

    err.str({});
    // With its holder dead the folder is free again, so the same command that was refused before
    // now succeeds.
    ASSERT_EQ(record({"--samples", "1"}), 0) << err.str();
    std::vector<std::string> moved;
    for (const std::string& name : entries(data))
        if (name.starts_with("unsaved-"))
            moved.push_back(name);
    ASSERT_EQ(moved.size(), 1u);
    // The folder is named after a time, with dashes in place of the colons, as in
    // unsaved-2026-01-31T08-05-00.
    EXPECT_TRUE(std::regex_match(moved[0], std::regex(R"(unsaved-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d)")))
        << moved[0];
    EXPECT_EQ(test::fileLines(data / moved[0] / "ZRM.000").back(), killedRecording);
    EXPECT_EQ(test::splitLines(err.str()).front(), "zrm-cli record: the unsaved recording in " +
                                                       data.string() + " was moved to " +
                                                       (data / moved[0]).string() + "/");
    // The header and the one new sample: the new recording starts a fresh file after the old one
    // was moved.
    EXPECT_EQ(test::fileLines(data / "ZRM.000").size(), 2u);
}

TEST_F(Record, DiscardUnsavedReplacesTheUnsavedRecording) {
    ASSERT_EQ(record({"--samples", "3"}), 0) << err.str();
    ASSERT_EQ(record({"--samples", "1", "--discard-unsaved"}), 0) << err.str();
    // The messages of both runs are in this stream, so neither of them mentioned an unsaved
    // recording.
    EXPECT_EQ(err.str().find("unsaved"), std::string::npos) << err.str();
    for (const std::string& name : entries(home / "data"))
        EXPECT_FALSE(name.starts_with("unsaved-")) << name;
    // The header and one record. The three records of the first run are gone, neither kept in this
    // file nor moved aside.
    EXPECT_EQ(test::fileLines(home / "data" / "ZRM.000").size(), 2u);
}

TEST_F(Record, RejectsBadOptionsSayingWhatTheyTake) {
    // The limits are those of signed 16-bit and 32-bit numbers. The value of twenty nines does not
    // fit 64 bits either and still has to be reported as out of range. "5s" shows that text behind
    // a number is not ignored. --reconnect takes no value, so the word after it is a stray
    // argument. Zero is allowed for seconds but not for samples.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--interval", "abc", "--samples", "1"},
         "--interval takes a whole number of seconds from 0 to 32767, "
         "not \"abc\""},
        {{"--interval", "40000", "--samples", "1"},
         "--interval takes a whole number of seconds from 0 to 32767, "
         "not \"40000\""},
        {{"--samples", "0"},
         "--samples takes a whole number of samples from 1 to 2147483647, "
         "not \"0\""},
        {{"--samples", "99999999999999999999"},
         "--samples takes a whole number of samples from 1 to 2147483647, "
         "not \"99999999999999999999\""},
        {{"--seconds", "-1"},
         "--seconds takes a whole number of seconds from 0 to 2147483647, "
         "not \"-1\""},
        {{"--seconds", "5s"},
         "--seconds takes a whole number of seconds from 0 to 2147483647, "
         "not \"5s\""},
        {{"--samples", "2", "--seconds", "3"}, "give --samples or --seconds, not both"},
        {{"--format", "xml"}, "--format is csv or jsonl, not \"xml\""},
        {{"--reconnect", "now"}, "unexpected argument \"now\""},
    };
    for (const auto& [options, message] : cases) {
        out.str({});
        err.str({});
        EXPECT_EQ(record(options), 2) << message;
        EXPECT_EQ(err.str(), "zrm-cli record: " + message + "\n");
        EXPECT_EQ(out.str(), "");
    }
}

// A meter behind a symbolic link that a test can unplug and plug back, fed
// by a timer so that zrm-cli record runs in this process.
class LinkedMeter {
  public:
    explicit LinkedMeter(fs::path link) : m_link(std::move(link)) {
        plug();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Without a pseudo-terminal the tick does nothing and the step stays where it is, so
            // the scenario goes on after a new plug() from the step it had reached.
            if (m_pty)
                m_pty->sendStep(scenarioStep("volts", m_step++), 14 * 8);
        });
        m_timer.start(20);
    }
    void plug() {
        auto opened = PseudoTerminal::open();
        ASSERT_TRUE(opened);
        // Each call makes a new device, as a real adapter may come back under another name. Only
        // the link's path stays the same, and that is what the command is given.
        m_pty.emplace(std::move(*opened));
        // Creating a link fails if the name exists, while removing a missing one is no error, so
        // this works for the first call and for later ones.
        fs::remove(m_link);
        fs::create_symlink(m_pty->slavePath(), m_link);
    }
    // The link goes before the device, as udev does it, so no pseudo-terminal
    // opened later under the freed number can be reached through it.
    void unplug() {
        fs::remove(m_link);
        m_pty.reset();
    }

  private:
    fs::path m_link;
    std::optional<PseudoTerminal> m_pty;
    QTimer m_timer;
    std::size_t m_step = 0;
};

class RecordOverLink : public ::testing::Test {
  protected:
    void SetUp() override { home = test::makeTempFolder("zrm-record-link"); }
    void TearDown() override { fs::remove_all(home); }

    fs::path home;
    // Lies inside the temporary home folder and is removed with it.
    fs::path link() const { return home / "meter"; }
    std::ostringstream out, err;
};

TEST_F(RecordOverLink, ReconnectKeepsRecordingInTheSameFilesAcrossAnUnplug) {
    LinkedMeter meter(link());
    // The two actions form a chain: the third row pulls the plug, the command's message about
    // reconnecting puts it back, and the recording runs on to its 30 samples. No fixed waiting
    // time is involved.
    When unplug(linesOut(out, 3), [&] { meter.unplug(); });
    When plugIn(said(err, "reconnecting"), [&] { meter.plug(); });
    ASSERT_EQ(cli::runRecord({"--home", home.string(), "--port", link().string(), "--samples", "30",
                              "--reconnect"},
                             out, err),
              0)
        << err.str();

    const auto rows = test::splitLines(out.str());
    ASSERT_EQ(rows.size(), 30u);
    // The numbers run on from 1 to 30, so the interruption did not start a new count.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(0, rows[i].find('\t')), " " + std::to_string(i + 1));
    EXPECT_EQ(test::splitLines(err.str()),
              (std::vector<std::string>{
                  "zrm-cli record: Waiting for the meter on " + link().string() + "…",
                  "zrm-cli record: Meter disconnected from " + link().string() +
                      " — reconnecting… (your recording is kept)",
                  "zrm-cli record: Waiting for the meter on " + link().string() + "…"}));
    std::ifstream log(home / "data" / "ZRM.000");
    std::size_t lines = 0;
    for (std::string line; std::getline(log, line);)
        ++lines;
    // The header and 30 records in one file; together with the next check, this shows that
    // reconnecting did not open another.
    EXPECT_EQ(lines, 31u);
    EXPECT_FALSE(fs::exists(home / "data" / "ZRM.001"));
}

TEST_F(RecordOverLink, WithoutReconnectALostPortEndsTheCommand) {
    LinkedMeter meter(link());
    When unplug(linesOut(out, 2), [&] { meter.unplug(); });
    // Neither a number of samples nor a time is given, so only the lost port can end this run.
    EXPECT_EQ(cli::runRecord({"--home", home.string(), "--port", link().string()}, out, err), 1);
    EXPECT_GE(test::splitLines(out.str()).size(), 2u);
    const auto messages = test::splitLines(err.str());
    ASSERT_EQ(messages.size(), 2u) << err.str();
    EXPECT_EQ(messages[1], "zrm-cli record: The connection to " + link().string() +
                               " was lost: the device was unplugged or closed");
}

TEST_F(RecordOverLink, ReconnectWaitsForAPortMissingAtTheStart) {
    LinkedMeter meter(link());
    // The constructor has plugged the meter in already; this takes the link away again before the
    // command starts.
    meter.unplug();
    const std::string waiting =
        "zrm-cli record: No device " + link().string() + " yet — waiting for it to appear…";
    // Plugs in only after the exact message has been written, so the command has certainly met the
    // missing port first.
    When plugIn(said(err, waiting), [&] { meter.plug(); });
    ASSERT_EQ(cli::runRecord({"--home", home.string(), "--port", link().string(), "--samples", "3",
                              "--reconnect"},
                             out, err),
              0)
        << err.str();
    EXPECT_EQ(test::splitLines(out.str()).size(), 3u);
    EXPECT_EQ(test::splitLines(err.str()),
              (std::vector<std::string>{waiting, "zrm-cli record: Waiting for the meter on " +
                                                     link().string() + "…"}));
}

TEST_F(RecordOverLink, TheWaitForAMissingPortEndsWithTheRunTimeOrCtrlC) {
    const std::string waiting =
        "zrm-cli record: No device " + link().string() + " yet — waiting for it to appear…\n";
    // The run time counts during the wait too: one second without a device ends the command, with
    // status 1 because no recording came about.
    EXPECT_EQ(cli::runRecord({"--home", home.string(), "--port", link().string(), "--seconds", "1",
                              "--reconnect"},
                             out, err),
              1);
    EXPECT_EQ(err.str(),
              waiting + "zrm-cli record: " + link().string() + " did not appear in 1 s\n");

    // The first run's message is still in the stream and would trigger the interrupt at the first
    // poll, before the second run had written anything.
    err.str({});
    When interrupt(said(err, waiting), [] { std::raise(SIGINT); });
    // An interrupt is an orderly end, so the status is 0 here, unlike the 1 after the time ran
    // out.
    EXPECT_EQ(cli::runRecord({"--home", home.string(), "--port", link().string(), "--reconnect"},
                             out, err),
              0);
    EXPECT_EQ(err.str(), waiting);
    // The rows' stream was not emptied between the runs, so this holds for both.
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(home / "data" / "ZRM.000")) << "nothing was recorded, nothing replaced";
}

// A user outside the group that owns the port: the real zrm-cli, as an
// unprivileged user when the tests run as root.
TEST_F(RecordOverLink, APortWithoutPermissionNamesTheGroupToJoin) {
    auto pty = PseudoTerminal::open();
    ASSERT_TRUE(pty);
    const std::string device = pty->slavePath();
    struct stat info {};
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    // Taken from the device itself, as the group that owns terminals differs between systems.
    const std::string group = getgrgid(info.st_gid)->gr_name;
    QStringList command;
    std::string user;
    // Root passes permission checks whatever the mode says, so the command has to run as another
    // user to be refused.
    if (::geteuid() == 0) {
        // The owner may read and write, the group too, others nothing.
        ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
        // The program folder is that user's to write in, the port is not.
        ASSERT_EQ(::chmod(home.c_str(), 0777), 0);
        // The supplementary groups are dropped as well; one of them might be the owning group and
        // open the port after all.
        command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        user = getpwuid(65534)->pw_name;
    } else {
        // The owner's own bits are what count for the owner.
        ASSERT_EQ(::chmod(device.c_str(), 0060), 0);
        // The system looks only at the owner's bits for the owner, even if the user is in the
        // group too. Mode 0060 therefore shuts out the very user who made the device.
        user = getpwuid(::geteuid())->pw_name;
    }
    command << ZRM_BINARY_DIR "/bin/zrm-cli"
            << "record"
            << "--home" << QString::fromStdString(home.string()) << "--port"
            << QString::fromStdString(device);
    QProcess process;
    // The list is taken by reference, so by the time the process starts it has lost its first
    // entry and holds the arguments alone.
    process.start(command.takeFirst(), command);
    ASSERT_TRUE(process.waitForFinished(10000)) << process.errorString().toStdString();
    EXPECT_EQ(process.exitCode(), 1);
    // Compared in full: the message has to name the owning group and the user the command ran as,
    // which makes its advice a command ready to be typed.
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "zrm-cli record: Cannot open the port " + device +
                  ": permission denied. Add your user to the group " + group +
                  ", which owns the port: sudo usermod -aG " + group + " " + user +
                  ", then log out and log in again.\n");
}

} // namespace
} // namespace zrm
