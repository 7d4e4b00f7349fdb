/*
 * Checks the packet encoder against bytes written out by hand and by round trips through the
 * validator and decoder. The fixed bytes matter because a round trip alone would also pass where
 * encoder and decoder share a mistake. One round trip runs through the flag sets, valid or not,
 * and the other through digits, points and signs. The last test starts a step earlier, with a
 * number that displayForValue turns into a display, and follows it through the packet to the
 * reading.
 */
#include "sim/encoder.h"
#include "tests/meter/lcdreading.h"

#include <gtest/gtest.h>

#include <bit>

namespace zrm {
namespace {

using Digits = std::array<std::uint8_t, 4>;

// Every digit code the encoder knows, dark ones included.
constexpr std::uint8_t kCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, kDigitL, kNoDigit};
// Positions count from the right: with the digits 1234, position 0 reads 123.4, 1 reads 12.34 and
// 2 reads 1.234.
constexpr std::uint8_t kPoints[] = {0, 1, 2, kNoPoint};

// What a decoded display shows for a digit code: blank comes back as no digit.
constexpr std::uint8_t decodedCode(std::uint8_t code) {
    return code == kDigitBlank ? kNoDigit : code;
}

// At most one of these may be lit in a valid packet; the triangle counts as a unit here.
constexpr std::int32_t kUnitGroup = lcdFlag(LcdBit::Ampere) | lcdFlag(LcdBit::Volt) |
                                    lcdFlag(LcdBit::Farad) | lcdFlag(LcdBit::Ohm) |
                                    lcdFlag(LcdBit::Triangle);
constexpr std::int32_t kAcDc = lcdFlag(LcdBit::Ac) | lcdFlag(LcdBit::Dc);

TEST(EncodePacket, WritesTheWireLayout) {
    DisplayImage image;
    image.digits = {1, 2, 3, 4};
    image.decimalPos = 1;
    image.flags = lcdFlag(LcdBit::Minus) | lcdFlag(LcdBit::Milli) | lcdFlag(LcdBit::Volt) |
                  lcdFlag(LcdBit::Dc) | lcdFlag(LcdBit::Auto);
    // The high nibble numbers the bytes from 1 to E and the low nibble carries the display. Each
    // digit takes two bytes, with spare bits for minus and point: digit 3 lights five segments,
    // but 0x69 and 0x7F carry six set bits, the sixth being the point of 12.34.
    const Packet want{0x16, 0x28, 0x35, 0x45, 0x5B, 0x69, 0x7F,
                      0x82, 0x97, 0xA0, 0xB8, 0xC0, 0xD4, 0xE0};
    EXPECT_EQ(encodePacket(image), want);
}

TEST(EncodePacket, SequenceNumbersAndAnEmptyLastByte) {
    DisplayImage full;
    full.digits = {8, 8, 8, 8};
    full.decimalPos = 2;
    // This also sets bits beyond the 21 annunciators; none of them may spill into the sequence
    // nibbles or the last byte.
    full.flags = ~0;
    for (const DisplayImage& image : {DisplayImage{}, full}) {
        const Packet p = encodePacket(image);
        for (std::size_t i = 0; i < p.size(); ++i)
            EXPECT_EQ(p[i] >> 4, static_cast<int>(i + 1)) << "byte " << i;
        EXPECT_EQ(p[13], 0xE0);
    }
}

TEST(EncodePacket, BlankAndNoDigitAreBothDark) {
    DisplayImage image;
    image.digits = {kDigitBlank, kNoDigit, kDigitBlank, kNoDigit};
    const Packet p = encodePacket(image);
    for (std::size_t i = 1; i <= 8; ++i)
        EXPECT_EQ(p[i] & 0x0F, 0) << "byte " << i;
}

// Every one of the 2^21 flag sets: the encoded packet validates exactly when
// the flags obey the meter's rules, and a valid one decodes to the same flags.
// Digits and point cycle along so that each flag set also meets varied digits.
TEST(RoundTrip, EveryAnnunciatorCombination) {
    int accepted = 0;
    for (std::int32_t flags = 0; flags < (1 << 21); ++flags) {
        DisplayImage image;
        const auto k = static_cast<std::size_t>(flags);
        // The flag number is read as a base 12 number whose places pick the codes. For 1729 they
        // are 1, 0, 0 and 1, and 1729 / 7 % 4 = 3 picks no point. All 12^4 = 20736 digit sets come
        // up well before 2^21.
        image.digits = {kCodes[k % 12], kCodes[k / 12 % 12], kCodes[k / 144 % 12],
                        kCodes[k / 1728 % 12]};
        image.decimalPos = kPoints[k / 7 % 4];
        image.flags = flags;
        const Packet p = encodePacket(image);

        // The expectation comes from the flags alone, while validatePacket sees only bytes. Volt
        // with Ohm gives a count of 2 and must be refused; no unit at all is fine. The casts are
        // there because std::popcount takes unsigned types only.
        const bool valid = std::popcount(static_cast<unsigned>(flags & kUnitGroup)) <= 1 &&
                           std::popcount(static_cast<unsigned>(flags & kPrefixFlags)) <= 1 &&
                           (flags & kAcDc) != kAcDc;
        ASSERT_EQ(validatePacket(p) == PacketFault::None, valid) << std::hex << flags;
        if (!valid)
            continue;
        // Twelve of the 21 bits are bound by the rules: five units, five prefixes, AC and DC. The
        // other nine are free, which makes 55296 valid sets.
        ++accepted;
        const DecodedPacket d = decodePacket(p);
        ASSERT_EQ(d.LcdFlags, flags) << std::hex << flags;
        ASSERT_EQ(d.DecimalPos, image.decimalPos) << std::hex << flags;
        // Digits compare directly because kCodes holds kNoDigit as its dark code; kDigitBlank
        // would come back changed.
        ASSERT_EQ(d.Digits, image.digits) << std::hex << flags;
    }
    // 6 unit choices x 6 prefix choices x 3 of AC/DC x 2^9 free bits.
    EXPECT_EQ(accepted, 6 * 6 * 3 * 512);
}

// Every digit in every place, with every point and both signs.
TEST(RoundTrip, EveryDigitPointAndSign) {
    // 12^4 digit sets, four points and two signs make 165888 packets.
    for (std::uint8_t a : kCodes)
        for (std::uint8_t b : kCodes)
            for (std::uint8_t c : kCodes)
                for (std::uint8_t e : kCodes)
                    for (std::uint8_t pos : kPoints)
                        for (bool minus : {false, true}) {
                            DisplayImage image;
                            image.digits = {a, b, c, e};
                            image.decimalPos = pos;
                            image.flags = lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Dc) |
                                          (minus ? lcdFlag(LcdBit::Minus) : 0);
                            const DecodedPacket d = decodePacket(encodePacket(image));
                            ASSERT_EQ(d.Digits, image.digits);
                            ASSERT_EQ(d.DecimalPos, pos);
                            ASSERT_EQ(d.LcdFlags, image.flags);
                            // A single code above 9 in any place makes the whole reading an
                            // overload, so a dark leading digit is not read as zero.
                            const bool overload = a >= 10 || b >= 10 || c >= 10 || e >= 10;
                            if (overload) {
                                ASSERT_EQ(d.Reading, kOverloadReading);
                            } else {
                                // Digits 1, 2, 3, 4 with position 1 and minus give -1234 / 100 =
                                // -12.34.
                                const int n = a * 1000 + b * 100 + c * 10 + e;
                                const double scale = pos == kNoPoint ? 1.0
                                                     : pos == 0      ? 10.0
                                                     : pos == 1      ? 100.0
                                                                     : 1000.0;
                                ASSERT_DOUBLE_EQ(d.Reading, (minus ? -n : n) / scale);
                            }
                        }
}

TEST(DisplayForValue, ShowsTheValueTheMeterWouldSend) {
    const std::int32_t volts = lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Dc);
    // The row for 25.0 passes a Minus flag that must be dropped, and -99999 does not fit four
    // digits, so it shows the overload picture.
    const struct {
        double value;
        std::int32_t flags;
        Digits digits;
        std::uint8_t pos;
        double reading;
    } cases[] = {
        {-3.5, volts, {3, 5, 0, 0}, 2, -3.5},
        {12.34, volts, {1, 2, 3, 4}, 1, 12.34},
        {25.0, volts | lcdFlag(LcdBit::Minus), {0, 0, 2, 5}, kNoPoint, 25.0},
        {0.0, lcdFlag(LcdBit::Ohm), {0, 0, 0, 0}, 2, 0.0},
        {-99999.0,
         lcdFlag(LcdBit::Ohm),
         {kDigitBlank, 0, kDigitL, kDigitBlank},
         kNoPoint,
         kOverloadReading},
    };
    for (const auto& c : cases) {
        const DisplayImage image = displayForValue(c.value, c.flags);
        EXPECT_EQ(image.digits, c.digits) << c.value;
        EXPECT_EQ(image.decimalPos, c.pos) << c.value;
        // The sign is taken from the value, whatever the caller's flags say.
        const std::int32_t sign = c.value < 0 ? lcdFlag(LcdBit::Minus) : 0;
        EXPECT_EQ(image.flags, (c.flags & ~lcdFlag(LcdBit::Minus)) | sign) << c.value;

        CurrentReading r;
        ASSERT_TRUE(test::acceptPacket(r, encodePacket(image))) << c.value;
        EXPECT_DOUBLE_EQ(r.meter.value, c.reading) << c.value;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(r.meter.digits[i], decodedCode(c.digits[i])) << c.value;
    }
}

} // namespace
} // namespace zrm
