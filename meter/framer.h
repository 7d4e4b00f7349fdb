#pragma once

#include "meter/packet.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zrm {

// Cuts the byte stream from the serial line into packets by count alone, the
// way the meter link reads it: 14 bytes at a time, oldest first, the surplus
// kept for the next packet. There is no start marker in the stream, so after a
// rejected packet the caller calls discard() and framing starts afresh with the
// bytes that arrive next.
class PacketFramer {
  public:
    void append(std::span<const std::uint8_t> bytes);
    // The next 14 buffered bytes, or nothing while fewer are waiting.
    std::optional<Packet> next();
    void discard();
    std::size_t buffered() const;

  private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_head = 0; // first byte not yet handed out
};

} // namespace zrm
