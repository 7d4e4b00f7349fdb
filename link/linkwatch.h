#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zrm {

// Watches a meter link for silence and for bytes that never make a packet, so
// the user learns why no readings come. Times are monotonic: a change of the
// wall clock must not make the meter look silent.
class LinkWatch {
  public:
    using Instant = std::chrono::steady_clock::time_point;

    enum class Trouble {
        NoData,     // nothing usable for a while, and no bytes lately either
        Unreadable, // bytes arrive, but none of them make a valid packet
    };
    struct Notice {
        Trouble trouble;
        std::chrono::seconds silent; // since the last valid packet or the start
    };

    // How long without a valid packet before a notice, and how long a notice
    // of the same kind stands before it is given again with a new count.
    static constexpr std::chrono::seconds kQuietLimit{3};
    static constexpr std::chrono::seconds kRepeatAfter{10};

    // The port was opened (Begin, or a reopen after an unplug): the wait for
    // the meter starts now and nothing earlier counts.
    void restart(Instant now);
    void bytesArrived(Instant now);
    void validPacket(Instant now);

    // The notice to give at `now`, if one is due. Called about once a second.
    std::optional<Notice> check(Instant now);
    // Whole seconds from `now`, one or more, to the first check that can give
    // a notice: while packets come, none is due before the quiet limit has
    // passed since the last, and the checks between would find nothing. A
    // notice that stands is checked every second, for its repeat.
    int secondsToNextCheck(Instant now) const;

  private:
    Instant m_lastValid{};
    std::optional<Instant> m_lastBytes;
    std::optional<Trouble> m_shown;
    Instant m_shownAt{};
};

// The texts of the link's states, for status bar panel 1 and standard error.
std::string waitingText(const std::string& device);
std::string noticeText(const LinkWatch::Notice& notice, const std::string& device);
std::string reconnectingText(const std::string& device);
// The reason given when the port goes away and the run ends with it.
std::string lostReason();

} // namespace zrm
