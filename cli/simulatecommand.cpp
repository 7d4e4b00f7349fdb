#include "cli/commands.h"
#include "cli/options.h"
#include "sim/pseudoterminal.h"
#include "sim/scenarios.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zrm::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDefaultRate = 4.0; // the meter's own pace
constexpr double kMinRate = 0.001;
constexpr double kMaxRate = 1000.0;
// After the last of --packets steps, how long a reader may take to collect
// what is still waiting before closing the pair throws it away.
constexpr auto kCollectTime = std::chrono::seconds(5);
constexpr auto kCollectPoll = std::chrono::milliseconds(10);
// Bytes written to the master reach the slave's queue a little later, so an
// empty queue counts only when it stays empty this long.
constexpr auto kCollectSettle = std::chrono::milliseconds(100);

struct Options {
    std::string scenario = "tour";
    double rate = kDefaultRate;
    std::optional<std::string> device;
    std::optional<std::size_t> packets;
    std::optional<std::string> link;
};

std::optional<double> parseRate(const std::string& text) {
    double rate = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), rate);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() ||
        !std::isfinite(rate) || rate < kMinRate || rate > kMaxRate)
        return std::nullopt;
    return rate;
}

std::optional<std::size_t> parseCount(const std::string& text) {
    std::size_t count = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), count);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
        return std::nullopt;
    return count;
}

// Blocks SIGINT and SIGTERM for the command's life so that they are taken
// only in waitUntil(), as a request to stop, never in the middle of a write.
class StopSignals {
  public:
    StopSignals() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    }
    ~StopSignals() {
        // A stop request that came after the last wait must not kill the
        // process once the signals are let through again.
        const timespec now{0, 0};
        while (sigtimedwait(&m_set, nullptr, &now) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Sleeps until `deadline`; false when a stop was requested first.
    bool waitUntil(Clock::time_point deadline) const {
        for (;;) {
            const auto left = deadline - Clock::now();
            if (left <= Clock::duration::zero())
                return true;
            const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
            const timespec timeout{
                static_cast<time_t>(seconds.count()),
                static_cast<long>(
                    std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count())};
            if (sigtimedwait(&m_set, nullptr, &timeout) > 0)
                return false;
        }
    }

  private:
    sigset_t m_set;
    sigset_t m_previous;
};

// Where the steps go: the master of our own pair, or a tty the user named.
struct Line {
    std::optional<PseudoTerminal> pair;
    int deviceFd = -1;
    std::string path;
    std::string link; // a symbolic link to path that goes when the line goes

    Line() = default;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    ~Line() {
        // Like the stable name of a USB adapter, the link goes before the
        // device; one that meanwhile points elsewhere is not ours to remove.
        if (!link.empty()) {
            std::error_code error;
            if (std::filesystem::read_symlink(link, error) == path)
                std::filesystem::remove(link, error);
        }
        if (deviceFd >= 0)
            ::close(deviceFd);
    }
};

// Points the symbolic link `link` at the line, replacing an earlier link in
// one step, so a program that keeps opening `link` sees the meter come back.
bool placeLink(Line& line, const std::string& link, std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(link, error);
    if (fs::exists(status) && !fs::is_symlink(status)) {
        reason = link + " exists and is not a symbolic link";
        return false;
    }
    const std::string temporary = link + ".new-" + std::to_string(::getpid());
    fs::remove(temporary, error);
    fs::create_symlink(line.path, temporary, error);
    if (!error)
        fs::rename(temporary, link, error);
    if (error) {
        fs::remove(temporary, error);
        reason = "cannot link " + link + " to " + line.path + ": " + error.message();
        return false;
    }
    line.link = link;
    return true;
}

bool openLine(Line& line, const Options& options, std::string& reason) {
    if (!options.device) {
        line.pair = PseudoTerminal::open(&reason);
        if (!line.pair)
            return false;
        line.path = line.pair->slavePath();
        return true;
    }
    line.path = *options.device;
    // Non-blocking, so that neither a missing carrier nor a full line holds
    // the simulator up.
    line.deviceFd = ::open(line.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.deviceFd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    return setRawLine(line.deviceFd, 2400, &reason);
}

WriteOutcome send(Line& line, const std::vector<std::uint8_t>& step, std::size_t maxUnread,
                  int& errorNumber) {
    if (line.pair)
        return line.pair->sendStep(step, maxUnread);
    return writeAll(line.deviceFd, step, &errorNumber);
}

int stream(Line& line, const Options& options, const StopSignals& signals, std::ostream& err) {
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / options.rate));
    const std::size_t maxUnread = unreadLimit(options.rate);
    // Deadlines are counted from a base time, not from the previous write, so
    // the pace does not drift. After a stall longer than a period (a stopped
    // process, a suspended machine) the base moves on instead of the meter
    // bursting to catch up, which a real meter never does.
    Clock::time_point base = Clock::now();
    std::size_t sinceBase = 0;
    for (std::size_t index = 0; !options.packets || index < *options.packets; ++index) {
        int errorNumber = 0;
        if (send(line, scenarioStep(options.scenario, index), maxUnread, errorNumber) ==
            WriteOutcome::Failed) {
            err << "zrm-cli simulate: writing to " << line.path
                << " failed: " << std::strerror(errorNumber) << "\n";
            return 1;
        }
        ++sinceBase;
        auto deadline = base + static_cast<Clock::rep>(sinceBase) * period;
        if (Clock::now() > deadline + period) {
            base = Clock::now();
            sinceBase = 0;
            deadline = base;
        }
        if (!signals.waitUntil(deadline))
            return 0;
    }
    if (line.pair) {
        const auto giveUp = Clock::now() + kCollectTime;
        auto emptySince = Clock::now();
        while (Clock::now() < giveUp) {
            if (line.pair->unreadBytes() > 0)
                emptySince = Clock::now();
            else if (Clock::now() - emptySince >= kCollectSettle)
                break;
            if (!signals.waitUntil(Clock::now() + kCollectPoll))
                return 0;
        }
    }
    return 0;
}

} // namespace

int runSimulate(const Args& args, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options.scenario = optionValue(args, "--scenario").value_or(options.scenario);
        if (const auto rate = optionValue(args, "--rate")) {
            const auto parsed = parseRate(*rate);
            if (!parsed) {
                err << "zrm-cli simulate: --rate needs a number of packets a second from "
                    << kMinRate << " to " << kMaxRate << "\n";
                return 2;
            }
            options.rate = *parsed;
        }
        if (const auto packets = optionValue(args, "--packets")) {
            options.packets = parseCount(*packets);
            if (!options.packets) {
                err << "zrm-cli simulate: --packets needs a whole number\n";
                return 2;
            }
        }
        options.device = optionValue(args, "--device");
        options.link = optionValue(args, "--link");
    } catch (const std::invalid_argument& e) {
        err << "zrm-cli simulate: " << e.what() << "\n";
        return 2;
    }
    const Args rest =
        positionalArgs(args, {"--scenario", "--rate", "--packets", "--device", "--link"});
    if (!rest.empty()) {
        err << "zrm-cli simulate: unexpected argument \"" << rest.front() << "\"\n";
        return 2;
    }
    if (options.scenario == "list") {
        for (const auto& info : scenarios())
            out << info.name << "\t" << info.description << "\n";
        return 0;
    }
    if (!isScenario(options.scenario)) {
        err << "zrm-cli simulate: no scenario \"" << options.scenario
            << "\" (try --scenario list)\n";
        return 2;
    }

    const StopSignals signals;
    Line line;
    std::string reason;
    if (!openLine(line, options, reason)) {
        if (options.device)
            err << "zrm-cli simulate: cannot use " << *options.device << ": " << reason << "\n";
        else
            err << "zrm-cli simulate: " << reason << "\n";
        return 1;
    }
    if (options.link && !placeLink(line, *options.link, reason)) {
        err << "zrm-cli simulate: " << reason << "\n";
        return 1;
    }
    out << line.path << std::endl;
    return stream(line, options, signals, err);
}

} // namespace zrm::cli
