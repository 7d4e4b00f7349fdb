#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zrm {

// What became of bytes written to a line.
enum class WriteOutcome {
    Written,
    Dropped, // the line's buffer was full: nobody is reading, so the bytes are lost
    Failed,  // the device refused (errno says why)
};

// Writes all of `bytes` to `fd`, retrying after signals. On a non-blocking fd a
// full buffer drops the bytes instead of stalling the caller; once part of them
// is out, the rest gets a short grace period so that a slow reader does not
// see a torn packet. On Failed, `errorNumber` (when given) receives errno.
WriteOutcome writeAll(int fd, std::span<const std::uint8_t> bytes, int* errorNumber = nullptr);

// Puts the tty `fd` into raw mode with the meter's line settings: `baudRate`
// (a standard speed, 300 to 115200), 8 data bits, no parity, 1 stop bit, no
// flow control, modem lines ignored. Raw mode matters because the meter's
// bytes include the terminal's control characters (XON 0x11, XOFF 0x13, DEL).
// Returns false with the reason when `fd` is not a tty or refuses the settings.
bool setRawLine(int fd, int baudRate = 2400, std::string* reason = nullptr);

// A pseudo-terminal pair standing in for the serial line of a meter: the
// simulator writes to the master, the program opens slavePath() as its port.
// The object keeps its own descriptor of the slave open for its whole life:
// the line settings then survive the program closing and reopening the port,
// and the master never sees a hang-up in between. Move-only; closes both ends.
class PseudoTerminal {
  public:
    // A fresh pair with a non-blocking master and a raw slave at 2400 8N1, or
    // nothing with the reason in `reason`.
    static std::optional<PseudoTerminal> open(std::string* reason = nullptr);

    PseudoTerminal(PseudoTerminal&& other) noexcept;
    PseudoTerminal& operator=(PseudoTerminal&& other) noexcept;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal();

    const std::string& slavePath() const { return m_slavePath; } // "/dev/pts/N"
    int masterFd() const { return m_master; }
    int slaveFd() const { return m_slave; }

    // Bytes written to the master that no reader of the slave has taken yet.
    std::size_t unreadBytes() const;

    // Writes one step of the meter's stream to the master. A real meter's
    // bytes are lost while no program has the port open, but this pair, whose
    // slave stays open, would queue them for minutes and hand them out later
    // as if fresh. So when more than `maxUnread` bytes are still waiting, they
    // are thrown away before the step is written.
    WriteOutcome sendStep(std::span<const std::uint8_t> bytes, std::size_t maxUnread);

  private:
    PseudoTerminal() = default;
    void close();

    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// The backlog sendStep() keeps for a stream of `stepsPerSecond`: about two
// seconds of packets, at least eight, and no more than the line discipline
// reliably reports (2048 bytes).
std::size_t unreadLimit(double stepsPerSecond);

} // namespace zrm
