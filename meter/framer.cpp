#include "meter/framer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zrm {

namespace {
// Handed-out bytes are dropped from the front only once they make up this
// many and at least half of the buffer, so each byte is moved a bounded number
// of times however the stream is chunked.
constexpr std::size_t kCompactAfter = 4096;
} // namespace

void PacketFramer::append(std::span<const std::uint8_t> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

std::optional<Packet> PacketFramer::next() {
    if (buffered() < std::tuple_size_v<Packet>)
        return std::nullopt;
    Packet packet;
    std::memcpy(packet.data(), m_bytes.data() + m_head, packet.size());
    m_head += packet.size();
    if (m_head == m_bytes.size()) {
        discard();
    } else if (m_head >= kCompactAfter && m_head * 2 >= m_bytes.size()) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    return packet;
}

void PacketFramer::discard() {
    m_bytes.clear();
    m_head = 0;
}

std::size_t PacketFramer::buffered() const {
    return m_bytes.size() - m_head;
}

} // namespace zrm
