/*
 * Decides when a silent meter link deserves a notice and which one, from the times its caller
 * passes in. restart and validPacket set the point from which silence is counted and clear the
 * standing notice; bytesArrived only records that something came, which lets check tell unreadable
 * data from none. The free functions at the end turn these states into text for the user.
 */
#include "link/linkwatch.h"

#include <algorithm>

namespace zrm {

void LinkWatch::restart(Instant now) {
    m_lastValid = now;
    m_lastBytes.reset();
    m_shown.reset();
}

void LinkWatch::bytesArrived(Instant now) {
    m_lastBytes = now;
}

void LinkWatch::validPacket(Instant now) {
    m_lastValid = now;
    m_shown.reset();
}

std::optional<LinkWatch::Notice> LinkWatch::check(Instant now) {
    // Rounded down to whole seconds: 2.9 s counts as 2 and gives nothing, 3.0 s gives the first
    // notice.
    const auto silent = std::chrono::floor<std::chrono::seconds>(now - m_lastValid);
    if (silent < kQuietLimit)
        return std::nullopt;
    // Bytes from before the last valid packet are part of that packet.
    const bool bytesLately =
        m_lastBytes && *m_lastBytes > m_lastValid && now - *m_lastBytes < kQuietLimit;
    const Trouble trouble = bytesLately ? Trouble::Unreadable : Trouble::NoData;
    // Only the same trouble has to wait: a change from NoData to Unreadable is told at once.
    if (m_shown == trouble && now - m_shownAt < kRepeatAfter)
        return std::nullopt;
    m_shown = trouble;
    m_shownAt = now;
    return Notice{trouble, silent};
}

int LinkWatch::secondsToNextCheck(Instant now) const {
    if (m_shown)
        return 1;
    // Rounded up so the check does not come too early: 0.4 s after a packet 2.6 s remain, which
    // gives 3.
    const auto quiet = m_lastValid + kQuietLimit - now;
    return std::max(1, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(quiet).count()));
}

std::string waitingText(const std::string& device) {
    return "Waiting for the meter on " + device + "\u2026";
}

std::string noticeText(const LinkWatch::Notice& notice, const std::string& device) {
    if (notice.trouble == LinkWatch::Trouble::Unreadable)
        return "Unreadable data from " + device + " \u2014 check the baud rate and the cable";
    return "No data from the meter on " + device + " for " + std::to_string(notice.silent.count()) +
           " s \u2014 is it on, in RS-232 mode, and cabled?";
}

std::string reconnectingText(const std::string& device) {
    return "Meter disconnected from " + device +
           " \u2014 reconnecting\u2026 (your recording is kept)";
}

std::string lostReason() {
    return "the device was unplugged or closed";
}

} // namespace zrm
