/*
 * Creates a pseudo-terminal pair, sets its slave up as a raw serial line and streams bytes into
 * its master without stalling for long when nobody reads. PseudoTerminal::open builds the pair in
 * a fixed order and uses setRawLine for the slave; sendStep first checks the backlog on the slave
 * side, then passes the bytes to writeAll on the master. The object owns both descriptors, with -1
 * meaning none, and they are closed on destruction or when another pair is moved in.
 */
#include "sim/pseudoterminal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zrm {

namespace {

constexpr std::size_t kPacketBytes = 14;
// How long the rest of a half-written step may wait for room in the buffer.
constexpr int kTornStepGraceMs = 100;

std::string errorText(const char* what, int errorNumber) {
    return std::string(what) + ": " + std::strerror(errorNumber);
}

std::optional<speed_t> speedFor(int baudRate) {
    struct Speed {
        int baud;
        speed_t code;
    };
    // The termios speed codes need not equal the baud numbers, so each pair is listed.
    static constexpr std::array<Speed, 10> kSpeeds{{{300, B300},
                                                    {600, B600},
                                                    {1200, B1200},
                                                    {2400, B2400},
                                                    {4800, B4800},
                                                    {9600, B9600},
                                                    {19200, B19200},
                                                    {38400, B38400},
                                                    {57600, B57600},
                                                    {115200, B115200}}};
    for (const auto& speed : kSpeeds)
        if (speed.baud == baudRate)
            return speed.code;
    return std::nullopt;
}

} // namespace

// Keeps count of what is out in `done`, so a short write resumes at the first unsent byte. An
// empty span counts as Written without touching the device.
WriteOutcome writeAll(int fd, std::span<const std::uint8_t> bytes, int* errorNumber) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // With nothing sent yet the whole step can go without tearing a packet; after a
            // partial write the loop waits for room instead.
            if (done == 0)
                return WriteOutcome::Dropped;
            pollfd pfd{fd, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&pfd, 1, kTornStepGraceMs);
            while (ready < 0 && errno == EINTR);
            // No room in time, or poll itself failed. Part of the bytes is already out here: with
            // 5 of 14 written, Dropped means the other 9 are lost. The grace period counts per
            // wait, so each bit of progress starts a new one.
            if (ready <= 0)
                return WriteOutcome::Dropped;
            continue;
        }
        // A write that returns 0 sets no errno, so EIO stands in for it.
        if (errorNumber)
            *errorNumber = n < 0 ? errno : EIO;
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}

bool setRawLine(int fd, int baudRate, std::string* reason) {
    const auto fail = [reason](std::string text) {
        if (reason)
            *reason = std::move(text);
        return false;
    };
    // Checked before the device is touched, so an unsupported speed leaves the line as it was.
    const auto speed = speedFor(baudRate);
    if (!speed)
        return fail("unsupported speed " + std::to_string(baudRate));
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return fail(errno == ENOTTY ? std::string("not a terminal device")
                                    : errorText("cannot read the line settings", errno));
    ::cfmakeraw(&settings);
    // cfmakeraw turns off IXON but leaves these two input flow control flags alone.
    settings.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    // A blocking read returns as soon as one byte is there, with no timeout.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, *speed);
    ::cfsetospeed(&settings, *speed);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
        return fail(errorText("cannot set the line settings", errno));
    return true;
}

std::optional<PseudoTerminal> PseudoTerminal::open(std::string* reason) {
    // Callers pass errno as an argument, so it is read before the destructor of `pair` closes the
    // descriptors and might change it. That destructor also cleans up after every early return.
    const auto fail = [reason](std::string text) {
        if (reason)
            *reason = std::move(text);
        return std::nullopt;
    };
    PseudoTerminal pair;
    pair.m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pair.m_master < 0)
        return fail(errorText("cannot open a pseudo-terminal", errno));
    // posix_openpt is not bound to pass every open flag on; set them again.
    ::fcntl(pair.m_master, F_SETFD, FD_CLOEXEC);
    // Reads the current flags first so that adding O_NONBLOCK keeps the others. Without it a full
    // buffer would block writeAll instead of giving EAGAIN.
    const int flags = ::fcntl(pair.m_master, F_GETFL);
    if (flags < 0 || ::fcntl(pair.m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(errorText("cannot make the pseudo-terminal non-blocking", errno));
    // Has to come before the slave is opened, which a locked pair refuses.
    if (::grantpt(pair.m_master) != 0 || ::unlockpt(pair.m_master) != 0)
        return fail(errorText("cannot unlock the pseudo-terminal", errno));
    std::array<char, 128> name{};
    // ptsname_r returns its error number, so errno is not consulted here.
    if (const int error = ::ptsname_r(pair.m_master, name.data(), name.size()); error != 0)
        return fail(errorText("cannot name the pseudo-terminal", error));
    pair.m_slavePath = name.data();
    pair.m_slave = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pair.m_slave < 0)
        return fail(errorText(("cannot open " + pair.m_slavePath).c_str(), errno));
    std::string why;
    if (!setRawLine(pair.m_slave, 2400, &why))
        return fail(pair.m_slavePath + ": " + why);
    return pair;
}

// The source is left with -1 in both descriptors, so its destructor closes nothing.
PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : m_master(std::exchange(other.m_master, -1)), m_slave(std::exchange(other.m_slave, -1)),
      m_slavePath(std::move(other.m_slavePath)) {}

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept {
    // Moving an object onto itself would otherwise close the very descriptors it should keep.
    if (this != &other) {
        close();
        m_master = std::exchange(other.m_master, -1);
        m_slave = std::exchange(other.m_slave, -1);
        m_slavePath = std::move(other.m_slavePath);
    }
    return *this;
}

PseudoTerminal::~PseudoTerminal() {
    close();
}

void PseudoTerminal::close() {
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // Makes a second call harmless, and keeps a descriptor number that the system has since reused
    // from being closed.
    m_slave = m_master = -1;
}

// Asks the slave, where the master's output waits as input. A failed query counts as 0, so
// sendStep then discards nothing.
std::size_t PseudoTerminal::unreadBytes() const {
    int waiting = 0;
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &waiting) != 0 || waiting < 0)
        return 0;
    return static_cast<std::size_t>(waiting);
}

WriteOutcome PseudoTerminal::sendStep(std::span<const std::uint8_t> bytes, std::size_t maxUnread) {
    // The limit itself is still allowed: with 112, eight waiting packets of 14 bytes stay, while
    // nine (126 bytes) are flushed before the next one is written.
    if (unreadBytes() > maxUnread)
        ::tcflush(m_slave, TCIFLUSH);
    return writeAll(m_master, bytes);
}

std::size_t unreadLimit(double stepsPerSecond) {
    // Rounded up to whole packets: 10 steps a second give 20 * 14 = 280 bytes. At 4 a second the
    // result is 112, just the lower bound, and 1000 a second would give 28000, cut to 2048.
    const double twoSeconds = std::ceil(2.0 * stepsPerSecond) * kPacketBytes;
    return static_cast<std::size_t>(std::clamp(twoSeconds, 8.0 * kPacketBytes, 2048.0));
}

} // namespace zrm
