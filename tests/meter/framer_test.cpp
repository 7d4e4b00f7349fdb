#include "meter/framer.h"
#include "tests/meter/lcdreading.h"

#include "sim/encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zrm {
namespace {

std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

Packet packetAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    Packet p;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), p.size(), p.begin());
    return p;
}

TEST(PacketFramer, WaitsForFourteenBytes) {
    PacketFramer framer;
    const auto bytes = counting(14);
    framer.append(std::span(bytes).first(13));
    EXPECT_FALSE(framer.next());
    EXPECT_EQ(framer.buffered(), 13u);
    framer.append(std::span(bytes).subspan(13));
    EXPECT_EQ(framer.next(), packetAt(bytes, 0));
    EXPECT_EQ(framer.buffered(), 0u);
    EXPECT_FALSE(framer.next());
}

TEST(PacketFramer, KeepsTheSurplusForTheNextPacket) {
    PacketFramer framer;
    const auto bytes = counting(28);
    framer.append(std::span(bytes).first(20));
    EXPECT_EQ(framer.next(), packetAt(bytes, 0));
    EXPECT_EQ(framer.buffered(), 6u);
    EXPECT_FALSE(framer.next());
    framer.append(std::span(bytes).subspan(20));
    EXPECT_EQ(framer.next(), packetAt(bytes, 14));
}

TEST(PacketFramer, DiscardDropsEverythingBuffered) {
    PacketFramer framer;
    const auto bytes = counting(40);
    framer.append(bytes);
    ASSERT_TRUE(framer.next());
    framer.discard();
    EXPECT_EQ(framer.buffered(), 0u);
    EXPECT_FALSE(framer.next());
    framer.append(std::span(bytes).first(14));
    EXPECT_EQ(framer.next(), packetAt(bytes, 0));
}

// However the line splits the stream into reads, the packets come out whole
// and in order; the long stream also runs through the buffer's compaction.
TEST(PacketFramer, ChunkingDoesNotMatter) {
    const auto stream = counting(14 * 2000, 7);
    for (std::size_t chunk : {1u, 5u, 13u, 14u, 15u, 97u, 4096u, 14u * 2000u}) {
        PacketFramer framer;
        std::size_t packets = 0;
        for (std::size_t at = 0; at < stream.size(); at += chunk) {
            framer.append(std::span(stream).subspan(at, std::min(chunk, stream.size() - at)));
            while (const auto p = framer.next()) {
                ASSERT_EQ(*p, packetAt(stream, packets * 14)) << "chunk " << chunk;
                ++packets;
            }
        }
        EXPECT_EQ(packets, 2000u) << "chunk " << chunk;
        EXPECT_EQ(framer.buffered(), 0u);
    }
}

// A burst of six stray bytes puts the framing out of step; the misaligned
// packet is rejected, the caller discards, and framing starts again with the
// bytes that arrive afterwards.
TEST(PacketFramer, RecoversAfterARejectedPacket) {
    const Packet a = encodePacket(displayForValue(1.5, lcdFlag(LcdBit::Volt)));
    const Packet b = encodePacket(displayForValue(2.5, lcdFlag(LcdBit::Volt)));
    const Packet c = encodePacket(displayForValue(3.5, lcdFlag(LcdBit::Volt)));
    // Read as byte 0 of a packet, 0x1C lights both AC and DC.
    const std::uint8_t stray[6] = {0x1C, 0x00, 0x00, 0x00, 0x00, 0x00};

    PacketFramer framer;
    CurrentReading reading;
    framer.append(a);
    framer.append(stray);
    framer.append(b);

    auto p = framer.next();
    ASSERT_TRUE(p);
    EXPECT_TRUE(test::acceptPacket(reading, *p));
    EXPECT_DOUBLE_EQ(reading.meter.value, 1.5);

    p = framer.next();
    ASSERT_TRUE(p);
    EXPECT_FALSE(test::acceptPacket(reading, *p));
    EXPECT_EQ(framer.buffered(), 6u); // the tail of b, out of step
    framer.discard();
    EXPECT_DOUBLE_EQ(reading.meter.value, 1.5);

    framer.append(c);
    p = framer.next();
    ASSERT_TRUE(p);
    EXPECT_TRUE(test::acceptPacket(reading, *p));
    EXPECT_DOUBLE_EQ(reading.meter.value, 3.5);
}

} // namespace
} // namespace zrm
