/*
 * Tests the simulated meter from the bare terminal pair up to a stream read by Qt's serial port.
 * The first tests use PseudoTerminal directly, the next run zrm-cli simulate as a child process,
 * and the last reads a DemoMeter through the framer. Expected streams are built here from the same
 * scenario steps that the sender uses, so they can be compared byte by byte. With a terminal of
 * its own, the child prints the path as its first line, which a test must read before it can open
 * the port.
 */
#include "meter/framer.h"
#include "meter/packet.h"
#include "sim/demometer.h"
#include "sim/pseudoterminal.h"
#include "sim/scenarios.h"
#include "tests/meter/lcdreading.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include "tests/support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the child gets
// the test's environment.
extern char** environ;

namespace zrm {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// An upper bound only: a wait ends as soon as it has what it waits for, so a passing test seldom
// comes near it.
constexpr auto kPatience = 5s;

// What arrives on `fd` until `count` bytes are in or the deadline passes.
Bytes readBytes(int fd, std::size_t count, std::chrono::milliseconds within = kPatience) {
    Bytes bytes;
    const auto deadline = Clock::now() + within;
    while (bytes.size() < count && Clock::now() < deadline) {
        pollfd pfd{fd, POLLIN, 0};
        // Polling in slices of 50 ms lets the loop look at the deadline even when nothing arrives.
        // A timeout and an interrupted poll both just go round again.
        if (::poll(&pfd, 1, 50) <= 0)
            continue;
        std::uint8_t chunk[512];
        // No more than the missing bytes are read, so whatever follows stays in the descriptor for
        // the next call. The result is shorter than count when the deadline passes or the other
        // end is gone, and callers find that out by comparing.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return bytes;
}

// The bytes of count steps in a row, beginning with step first, as one stream.
Bytes scenarioBytes(std::string_view scenario, std::size_t first, std::size_t count) {
    Bytes bytes;
    for (std::size_t i = first; i < first + count; ++i) {
        const Bytes step = scenarioStep(scenario, i);
        bytes.insert(bytes.end(), step.begin(), step.end());
    }
    return bytes;
}

// Whether the condition came to hold within the patience.
bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + kPatience;
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        // Yielding instead of sleeping keeps the delay short between the condition coming true and
        // its being seen.
        std::this_thread::yield();
    }
    return true;
}

int openPort(const std::string& path) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal, O_NONBLOCK makes
    // an empty read return EAGAIN instead of hanging, and O_CLOEXEC keeps the descriptor out of
    // the child processes started here.
    return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

TEST(PseudoTerminal, CarriesEveryByteValueUnchangedAcrossAReopenOfThePort) {
    std::string reason;
    auto pair = PseudoTerminal::open(&reason);
    ASSERT_TRUE(pair) << reason;
    EXPECT_EQ(pair->slavePath().rfind("/dev/pts/", 0), 0u) << pair->slavePath();

    // The run closes and reopens its port after an implausible packet: the
    // line must stay raw, and writing on must not fail with a hang-up.
    const int first = openPort(pair->slavePath());
    ASSERT_GE(first, 0);
    ::close(first);
    const int port = openPort(pair->slavePath());
    ASSERT_GE(port, 0);

    // CR, LF, ^C, XON, XOFF and DEL among them: any line processing shows.
    Bytes all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});
    EXPECT_EQ(writeAll(pair->masterFd(), all), WriteOutcome::Written);
    EXPECT_EQ(readBytes(port, all.size()), all);
    // readBytes stops at 256 bytes, so a surplus byte at the end shows only in this count.
    // Starting from -1 keeps a failed call from looking like an empty line.
    int more = -1;
    EXPECT_EQ(::ioctl(port, FIONREAD, &more), 0);
    EXPECT_EQ(more, 0);
    ::close(port);
}

TEST(PseudoTerminal, StepsNobodyReadsAreDroppedAtStepBoundaries) {
    auto pair = PseudoTerminal::open();
    ASSERT_TRUE(pair);
    // Room for eight packets of 14 bytes, 112 in all, while 100 steps make 1400.
    const std::size_t limit = 8 * 14;
    const std::size_t steps = 100;
    for (std::size_t i = 0; i < steps; ++i) {
        // The kernel moves a step to the slave's side a moment after it was
        // written; the next step is to see the backlog with it.
        const std::size_t before = pair->unreadBytes();
        EXPECT_EQ(pair->sendStep(scenarioStep("volts", i), limit), WriteOutcome::Written);
        // The count grows when a step joins the backlog and can fall when older steps were
        // dropped, so any change from before will do. The test for a multiple of 14 rules out a
        // step that has only partly arrived.
        const auto landed = [&] {
            const std::size_t unread = pair->unreadBytes();
            return unread > 0 && unread % 14 == 0 && unread != before;
        };
        ASSERT_TRUE(waitUntil(landed)) << "step " << i;
    }

    // A program that opens the port late gets a short, recent backlog made of
    // whole steps, not minutes of stale readings.
    const int port = openPort(pair->slavePath());
    ASSERT_GE(port, 0);
    const Bytes backlog = readBytes(port, pair->unreadBytes());
    ::close(port);
    // Fewer than 1400 bytes proves that steps were dropped, and the whole multiple of 14 that none
    // was cut.
    ASSERT_LT(backlog.size(), steps * 14);
    ASSERT_EQ(backlog.size() % 14, 0u);
    const std::size_t kept = backlog.size() / 14;
    // What is left must be the newest steps without a gap: with 4 kept, these would be steps 96 to
    // 99.
    EXPECT_EQ(backlog, scenarioBytes("volts", steps - kept, kept));
}

TEST(PseudoTerminal, SetRawLineRefusesWhatIsNotATerminal) {
    // This opens without trouble, so the refusal comes from the terminal check and not from a bad
    // descriptor.
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string reason;
    EXPECT_FALSE(setRawLine(fd, 2400, &reason));
    EXPECT_EQ(reason, "not a terminal device");
    ::close(fd);
}

// zrm-cli as a child process with its standard output and error on pipes.
class Cli {
  public:
    explicit Cli(const std::vector<std::string>& args) {
        const std::string binary = ZRM_BINARY_DIR "/bin/zrm-cli";
        if (::access(binary.c_str(), X_OK) != 0) {
            // A constructor cannot use the ASSERT macros, which return a value. The failure is
            // noted and m_pid stays -1, so started() tells the test to stop.
            ADD_FAILURE() << binary << " is not built";
            return;
        }
        int out[2], err[2];
        // Close-on-exec keeps the original pipe ends out of the child; the copies made by adddup2
        // below lose that mark and survive as its output and error.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        // posix_spawn wants pointers to non-const char. They point into binary and args, which
        // both outlive the call.
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // The pid is unspecified after a failed spawn, so it is put back to -1 for started() and
        // the destructor.
        if (posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // With the parent's write ends closed above, a read meets the end of the pipe as soon as
        // the child is gone, which lets rest() return before its time is up.
        m_out = out[0];
        m_err = err[0];
    }
    ~Cli() {
        // Still positive when exitStatus() was not called or gave up waiting; the child is then
        // killed and reaped here, so that none outlives its test.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
        if (m_err >= 0)
            ::close(m_err);
    }

    bool started() const { return m_pid > 0; }
    // Needs a started process: with a pid of -1, kill would address every process the user may
    // signal. It does not wait; exitStatus() does.
    void terminate() const { ::kill(m_pid, SIGTERM); }

    std::string firstLine() const {
        std::string line;
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline) {
            // One byte at a time, so that nothing behind the newline is taken away from a later
            // rest(). The newline itself is not returned.
            const Bytes byte = readBytes(m_out, 1, 100ms);
            if (byte.empty())
                continue;
            if (byte[0] == '\n')
                break;
            line.push_back(static_cast<char>(byte[0]));
        }
        return line;
    }

    // Everything on the pipe up to the end, once the process has ended.
    std::string rest(bool error) const {
        const Bytes bytes = readBytes(error ? m_err : m_out, 1 << 16, 1s);
        return {bytes.begin(), bytes.end()};
    }

    // The exit status, or -1 for a process that did not exit on its own in
    // time or ended by a signal.
    int exitStatus() {
        // A descriptor that turns readable when the process ends.
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
        if (process < 0)
            return -1;
        pollfd ended{process, POLLIN, 0};
        const auto deadline = Clock::now() + kPatience;
        int ready = 0;
        do {
            // The time left is worked out anew after each interruption, so signals cannot stretch
            // the wait. It is held at 0 or more because a negative timeout makes poll wait without
            // end.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            ready = ::poll(&ended, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        ::close(process);
        int status = 0;
        // After a timeout m_pid is kept, so the destructor still ends the process.
        if (ready != 1 || ::waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        // The process is reaped and its pid may be given to another one, so the destructor must
        // not signal it.
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
};

TEST(SimulateCommand, StreamsTheScenarioOnAPseudoTerminalUntilTerminated) {
    Cli cli({"simulate", "--scenario", "volts", "--rate", "200"});
    ASSERT_TRUE(cli.started());
    const std::string path = cli.firstLine();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    const int port = openPort(path);
    ASSERT_GE(port, 0) << path;

    const Bytes expected = scenarioBytes("volts", 0, 6);
    EXPECT_EQ(readBytes(port, expected.size()), expected);
    cli.terminate();
    // Status 0 means that the command handled SIGTERM and left by itself; death by the signal
    // would give -1.
    EXPECT_EQ(cli.exitStatus(), 0);
    EXPECT_EQ(cli.rest(true), "");
    ::close(port);
}

TEST(SimulateCommand, ACountedStreamWaitsForItsLastPacketsToBeCollected) {
    // At this rate the packets are out long before the test opens the port;
    // closing the pair at once would throw them away.
    Cli cli({"simulate", "--scenario", "tour", "--rate", "1000", "--packets", "3"});
    ASSERT_TRUE(cli.started());
    const std::string path = cli.firstLine();
    const int port = openPort(path);
    ASSERT_GE(port, 0) << path;
    const Bytes expected = scenarioBytes("tour", 0, 3);
    EXPECT_EQ(readBytes(port, expected.size()), expected);
    // Nothing terminates the child here: it has to end by itself once the packets are read.
    EXPECT_EQ(cli.exitStatus(), 0);
    ::close(port);
}

TEST(SimulateCommand, WritesToAnExistingDeviceInTheMetersLineSettings) {
    auto cable = PseudoTerminal::open();
    ASSERT_TRUE(cable);
    // Start from a cooked line at another speed, as a serial port may be left.
    termios cooked{};
    ASSERT_EQ(::tcgetattr(cable->slaveFd(), &cooked), 0);
    // Each of these would spoil binary packets: CR and LF would be rewritten, XON and XOFF
    // swallowed, and input held back until a line end.
    cooked.c_iflag |= ICRNL | IXON;
    cooked.c_oflag |= OPOST | ONLCR;
    cooked.c_lflag |= ICANON | ECHO | ISIG;
    ::cfsetspeed(&cooked, B9600);
    ASSERT_EQ(::tcsetattr(cable->slaveFd(), TCSANOW, &cooked), 0);

    Cli cli({"simulate", "--device", cable->slavePath(), "--rate", "50", "--packets", "5"});
    ASSERT_TRUE(cli.started());
    EXPECT_EQ(cli.firstLine(), cable->slavePath());
    const Bytes expected = scenarioBytes("tour", 0, 5);
    // The roles are turned round: the child writes to the slave end as its device, and the test
    // reads from the master.
    EXPECT_EQ(readBytes(cable->masterFd(), expected.size()), expected);
    EXPECT_EQ(cli.exitStatus(), 0);

    // Line settings belong to the terminal and not to the process that set them. The pair is still
    // open here, so what the child left can be read after its exit.
    termios line{};
    ASSERT_EQ(::tcgetattr(cable->slaveFd(), &line), 0);
    EXPECT_EQ(::cfgetospeed(&line), speed_t{B2400});
    // Eight data bits, no parity and one stop bit: the mask covers all three settings, and only
    // CS8 may remain.
    EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t{CS8});
    EXPECT_EQ(line.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(SimulateCommand, ALinkFollowsTheSimulatorAsAnAdaptersStableNameDoes) {
    const std::filesystem::path folder = test::makeTempFolder("zrm-simulate-link");
    const std::filesystem::path link = folder / "usb-Meter_0001-if00-port0";
    std::filesystem::create_symlink("/dev/pts/stale", link); // left by an earlier run
    {
        Cli cli({"simulate", "--link", link.string(), "--rate", "20"});
        ASSERT_TRUE(cli.started());
        // The link is looked at only after the path has been printed, as the child needs time to
        // replace the stale one.
        const std::string path = cli.firstLine();
        EXPECT_EQ(std::filesystem::read_symlink(link), path);
        cli.terminate();
        EXPECT_EQ(cli.exitStatus(), 0);
        // exists() would follow the link and also be false for one left dangling, so the link
        // itself is asked about.
        EXPECT_FALSE(std::filesystem::is_symlink(link)) << "unplugged: the link goes";
    }
    // The temporary stream closes at the end of the statement, so the plain file is complete
    // before the command meets it.
    std::ofstream(link) << "not a link";
    Cli refused({"simulate", "--link", link.string()});
    EXPECT_EQ(refused.exitStatus(), 1);
    EXPECT_EQ(refused.rest(true),
              "zrm-cli simulate: " + link.string() + " exists and is not a symbolic link\n");
    std::filesystem::remove_all(folder);
}

TEST(SimulateCommand, RefusesBadOptionsBeforeOpeningAnything) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 stands for a mistake on the command line, 1 for a well-formed command whose device
    // cannot be used.
    const Case cases[] = {
        {{"--rate", "0"}, 2},
        {{"--rate", "-4"}, 2},
        {{"--rate", "fast"}, 2},
        {{"--rate", "4x"}, 2},
        {{"--rate", "inf"}, 2},
        {{"--rate"}, 2},
        {{"--scenario", "nosuch"}, 2},
        {{"--packets", "-1"}, 2},
        {{"stray"}, 2},
        {{"--device", "/nonexistent/ttyS9"}, 1},
        {{"--device", "/dev/null"}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"simulate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Cli cli(args);
        ASSERT_TRUE(cli.started());
        EXPECT_EQ(cli.exitStatus(), c.status) << args.back();
        // A caller that reads the device path from standard output must find nothing there after a
        // refusal.
        EXPECT_EQ(cli.rest(false), "") << args.back();
        const std::string error = cli.rest(true);
        EXPECT_EQ(error.rfind("zrm-cli simulate: ", 0), 0u) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    }
}

TEST(DemoMeter, StreamsDecodablePacketsOnItsDevice) {
    DemoMeter meter;
    meter.setInterval(5ms);
    QString error;
    ASSERT_TRUE(meter.start(&error)) << error.toStdString();

    QSerialPort port(meter.devicePath());
    port.setBaudRate(QSerialPort::Baud2400);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    ASSERT_TRUE(port.open(QIODevice::ReadOnly)) << port.errorString().toStdString();

    // The framer keeps its bytes between calls, since a readyRead may bring part of a packet or
    // several at once; hence also the inner loop until next() has no more.
    PacketFramer framer;
    CurrentReading reading;
    std::vector<Packet> accepted;
    QEventLoop loop;
    QObject::connect(&port, &QSerialPort::readyRead, &loop, [&] {
        const QByteArray data = port.readAll();
        framer.append({reinterpret_cast<const std::uint8_t*>(data.constData()),
                       static_cast<std::size_t>(data.size())});
        while (const auto packet = framer.next())
            if (test::acceptPacket(reading, *packet))
                accepted.push_back(*packet);
        if (accepted.size() >= 3)
            loop.quit();
    });
    // Ends the loop if the packets never come, so the count below fails instead of the test
    // hanging.
    QTimer::singleShot(std::chrono::milliseconds(kPatience), &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_GE(accepted.size(), 3u);
    // The stream must begin with step 0, although the port was opened after the meter had been
    // started.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Bytes(accepted[i].begin(), accepted[i].end()), scenarioStep("tour", i));
    EXPECT_TRUE(reading.meter.lit(Symbol::Volt));
}

} // namespace
} // namespace zrm
