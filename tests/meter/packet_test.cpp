/*
 * Checks the 14-byte meter packet in both directions, from wire bits to a reading and from a
 * number to display digits. Hand-written packets, varied by setting extra bits, go through digit
 * patterns, annunciator flags, plausibility and numeric value, then through decodeLcdPacket, which
 * joins these into an optional MeterReading. The last tests skip the wire: they build a reading
 * directly and let setDisplayFromValue fill in digits and point, which needs the reading's digit
 * count beforehand. The two random tests use fixed seeds, so a failing case comes back on the next
 * run.
 */
#include "meter/lcdpacketprotocol.h"
#include "meter/packet.h"

#include "base/numbertext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace zrm {
namespace {

using Digits = std::array<std::uint8_t, 4>;
using BitRef = std::pair<int, int>; // byte, bit

// Packets are written out byte by byte here rather than built by the encoder,
// so that the decoder is checked against the wire layout itself.

// 1 2 3 4, no point, no annunciator; high nibbles carry the sequence numbers.
constexpr Packet k1234{0x10, 0x20, 0x35, 0x45, 0x5B, 0x61, 0x7F,
                       0x82, 0x97, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
// blank 0 L blank: the meter's overload display.
constexpr Packet kOverload{0x10, 0x20, 0x30, 0x47, 0x5D, 0x66, 0x78,
                           0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};
// All four digits dark.
constexpr Packet kDark{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70,
                       0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0};

// The packet is taken by value, so the shared constants stay as they are. Bits are only ORed in,
// which means a segment already lit in the base packet cannot be switched off this way.
Packet withBits(Packet p, std::initializer_list<BitRef> bits) {
    for (const auto& [byte, bit] : bits)
        p[static_cast<std::size_t>(byte)] |= static_cast<std::uint8_t>(1u << bit);
    return p;
}

// Bit sources of LcdFlags on the wire.
constexpr BitRef kAc{0, 3}, kDc{0, 2}, kAuto{0, 1}, kRs232{0, 0}, kMinus{1, 3};
// Each point bit sits in the first byte of the digit to its right: kPoint1, after digit 1, is bit
// 3 of byte 3, and bytes 3 and 4 together hold digit 2. Minus shares byte 1 with digit 1 in the
// same way.
constexpr BitRef kPoint1{3, 3}, kPoint2{5, 3}, kPoint3{7, 3};
constexpr BitRef kMicro{9, 3}, kNano{9, 2}, kKilo{9, 1}, kDiode{9, 0};
constexpr BitRef kMilli{10, 3}, kPercent{10, 2}, kMega{10, 1}, kBeeper{10, 0};
constexpr BitRef kFarad{11, 3}, kOhm{11, 2}, kTriangle{11, 1}, kHold{11, 0};
constexpr BitRef kAmpere{12, 3}, kVolt{12, 2}, kHertz{12, 1}, kLowBattery{12, 0};

TEST(DecodeDigit, KnowsElevenPatternsAndIgnoresEverythingElse) {
    std::array<std::uint8_t, 128> expected;
    // Filling first makes the remaining 117 of the 128 codes expect kNoDigit, so a pattern
    // accepted by mistake fails as surely as one that is missed.
    expected.fill(kNoDigit);
    expected[0x05] = 1;
    expected[0x15] = 7;
    expected[0x1F] = 3;
    expected[0x27] = 4;
    expected[0x3E] = 5;
    expected[0x3F] = 9;
    expected[0x5B] = 2;
    expected[0x68] = kDigitL;
    expected[0x7D] = 0;
    expected[0x7E] = 6;
    expected[0x7F] = 8;
    // Every byte pair: bit 3 of the first byte (point or minus) and both high
    // nibbles must not disturb the pattern.
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            // Three bits of the first byte and four of the second form a code from 0 to 127. For
            // digit 2 of k1234, 0x45 and 0x5B give 5 * 16 + 11 = 0x5B, which is the pattern of a
            // 2.
            const int code = (first & 7) * 16 + (second & 15);
            ASSERT_EQ(
                DecodeDigit(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)),
                expected[static_cast<std::size_t>(code)])
                << std::hex << first << " " << second;
        }
}

TEST(DecodePacket, EachAnnunciatorComesFromItsOwnBit) {
    // The flag column holds bit numbers, which lcdFlag turns into masks, while the source column
    // holds the place on the wire. The three point bits are absent because they are reported
    // through DecimalPos and not through LcdFlags.
    const struct {
        int flag;
        BitRef source;
    } cases[] = {
        {LcdBit::LowBattery, kLowBattery},
        {LcdBit::Hertz, kHertz},
        {LcdBit::Volt, kVolt},
        {LcdBit::Ampere, kAmpere},
        {LcdBit::Hold, kHold},
        {LcdBit::Triangle, kTriangle},
        {LcdBit::Ohm, kOhm},
        {LcdBit::Farad, kFarad},
        {LcdBit::Beeper, kBeeper},
        {LcdBit::Mega, kMega},
        {LcdBit::Percent, kPercent},
        {LcdBit::Milli, kMilli},
        {LcdBit::Diode, kDiode},
        {LcdBit::Kilo, kKilo},
        {LcdBit::Nano, kNano},
        {LcdBit::Micro, kMicro},
        {LcdBit::Rs232, kRs232},
        {LcdBit::Auto, kAuto},
        {LcdBit::Dc, kDc},
        {LcdBit::Ac, kAc},
        {LcdBit::Minus, kMinus},
    };
    // The base packet must give no flags at all; otherwise the comparisons below could not pin a
    // flag on the one bit that was added. Comparing the whole word also catches a bit that lights
    // a second flag.
    EXPECT_EQ(decodePacket(k1234).LcdFlags, 0);
    for (const auto& c : cases)
        EXPECT_EQ(decodePacket(withBits(k1234, {c.source})).LcdFlags, lcdFlag(c.flag))
            << "flag bit " << c.flag;
}

// Volt, ampere, ohm, farad and triangle compete for one place, as do the prefixes. Hertz may
// accompany volt, and percent, beeper and diode may stand beside a prefix, so these rows guard
// against a check that is too strict.
TEST(ValidatePacket, RejectsWhatTheMeterCannotShow) {
    const struct {
        const char* name;
        std::vector<BitRef> bits;
        PacketFault fault;
    } cases[] = {
        {"plain", {}, PacketFault::None},
        {"V and A", {kVolt, kAmpere}, PacketFault::UnitClash},
        {"V and triangle", {kVolt, kTriangle}, PacketFault::UnitClash},
        {"F and ohm", {kFarad, kOhm}, PacketFault::UnitClash},
        {"A and F", {kAmpere, kFarad}, PacketFault::UnitClash},
        {"ohm and triangle", {kOhm, kTriangle}, PacketFault::UnitClash},
        {"V and Hz", {kVolt, kHertz}, PacketFault::None},
        {"V, Hz, low battery, hold", {kVolt, kHertz, kLowBattery, kHold}, PacketFault::None},
        {"triangle alone", {kTriangle}, PacketFault::None},
        {"k and M", {kKilo, kMega}, PacketFault::PrefixClash},
        {"micro and nano", {kMicro, kNano}, PacketFault::PrefixClash},
        {"m and k", {kMilli, kKilo}, PacketFault::PrefixClash},
        {"m and M", {kMilli, kMega}, PacketFault::PrefixClash},
        {"m, percent, beeper, diode", {kMilli, kPercent, kBeeper, kDiode}, PacketFault::None},
        {"AC and DC", {kAc, kDc}, PacketFault::AcAndDc},
        {"AC, auto, RS232", {kAc, kAuto, kRs232}, PacketFault::None},
        {"mV DC auto", {kMilli, kVolt, kDc, kAuto}, PacketFault::None},
    };
    for (const auto& c : cases) {
        Packet p = k1234;
        // withBits takes an initializer list, which cannot be made from a vector at run time, so
        // the bits go in one at a time and accumulate in p.
        for (const auto& bit : c.bits)
            p = withBits(p, {bit});
        EXPECT_EQ(validatePacket(p), c.fault) << c.name;
    }
}

TEST(DecodePacket, PointSignAndOverload) {
    constexpr Digits k1234Digits{1, 2, 3, 4};
    constexpr Digits kOverloadDigits{kNoDigit, 0, kDigitL, kNoDigit};
    constexpr Digits kDarkDigits{kNoDigit, kNoDigit, kNoDigit, kNoDigit};
    // DecimalPos is one less than the number of decimals: position 1 means two decimals, so 1234
    // becomes 12.34. When a digit cannot be read the value becomes kOverloadReading, yet the point
    // and the readable digits are still reported, as the last row shows.
    const struct {
        const char* name;
        Packet packet;
        std::uint8_t pos;
        Digits digits;
        double reading;
    } cases[] = {
        {"no point", k1234, kNoPoint, k1234Digits, 1234},
        {"point after digit 3", withBits(k1234, {kPoint3}), 0, k1234Digits, 123.4},
        {"point after digit 2", withBits(k1234, {kPoint2}), 1, k1234Digits, 12.34},
        {"point after digit 1", withBits(k1234, {kPoint1}), 2, k1234Digits, 1.234},
        {"leftmost of two points", withBits(k1234, {kPoint1, kPoint3}), 2, k1234Digits, 1.234},
        {"leftmost of 2 and 3", withBits(k1234, {kPoint2, kPoint3}), 1, k1234Digits, 12.34},
        {"all points", withBits(k1234, {kPoint1, kPoint2, kPoint3}), 2, k1234Digits, 1.234},
        {"minus", withBits(k1234, {kPoint2, kMinus}), 1, k1234Digits, -12.34},
        {"overload ignores minus", withBits(kOverload, {kMinus}), kNoPoint, kOverloadDigits,
         kOverloadReading},
        {"dark display", kDark, kNoPoint, kDarkDigits, kOverloadReading},
        // Digit 2 has an extra segment lit (5B | 0x20 = 7B, no known pattern).
        {"one unknown pattern", withBits(k1234, {{3, 1}, kPoint2}), 1, Digits{1, kNoDigit, 3, 4},
         kOverloadReading},
    };
    for (const auto& c : cases) {
        const DecodedPacket d = decodePacket(c.packet);
        EXPECT_EQ(d.DecimalPos, c.pos) << c.name;
        EXPECT_EQ(d.Digits, c.digits) << c.name;
        EXPECT_DOUBLE_EQ(d.Reading, c.reading) << c.name;
    }
}

TEST(DecodePacket, HighNibblesAndByte13ChangeNothing) {
    const Packet packets[] = {
        k1234,
        kOverload,
        kDark,
        withBits(k1234, {kPoint2, kMinus, kMilli, kVolt, kDc, kAuto}),
        withBits(k1234, {kVolt, kAmpere}),
        withBits(k1234, {kKilo, kMega}),
        withBits(k1234, {kAc, kDc}),
        withBits(kOverload, {kOhm, kMega, kHold, kBeeper, kLowBattery}),
    };
    std::mt19937 rng(20240601);
    // Packets with clashing annunciators are included on purpose: decodePacket decodes them
    // without judging them, and the verdict of validatePacket must be as immune to the noise as
    // the decoded fields.
    for (const Packet& clean : packets) {
        const DecodedPacket want = decodePacket(clean);
        for (int round = 0; round < 64; ++round) {
            Packet noisy = clean;
            for (auto& b : noisy)
                b = static_cast<std::uint8_t>((rng() & 0xF0) | (b & 0x0F));
            // The loop above kept the low nibble of every byte; here byte 13 is replaced whole,
            // since neither of its nibbles may matter.
            noisy[13] = static_cast<std::uint8_t>(rng());
            const DecodedPacket got = decodePacket(noisy);
            EXPECT_EQ(validatePacket(noisy), validatePacket(clean));
            EXPECT_EQ(got.LcdFlags, want.LcdFlags);
            EXPECT_EQ(got.DecimalPos, want.DecimalPos);
            EXPECT_EQ(got.Digits, want.Digits);
            // Exact equality is right for these doubles, because the same digits and point must
            // lead to the same result without any tolerance.
            EXPECT_EQ(got.Reading, want.Reading);
        }
    }
}

// Rejection happens in decodeLcdPacket, which returns an empty optional, so a caller has to test
// the result before using it.
TEST(LcdPacketReading, AnImplausiblePacketReadsAsNothing) {
    for (const Packet& bad :
         {withBits(k1234, {kVolt, kAmpere}), withBits(k1234, {kVolt, kTriangle}),
          withBits(k1234, {kKilo, kMega}), withBits(k1234, {kAc, kDc})})
        EXPECT_FALSE(decodeLcdPacket(bad));
}

// The display read back in the program's own terms: the lit annunciators as
// symbols, value, unit and quantity, the digits and the point.
TEST(LcdPacketReading, APlausiblePacketReadsAsItsDisplay) {
    const auto r = decodeLcdPacket(withBits(k1234, {kPoint2, kMinus, kVolt, kHertz, kDc}));
    ASSERT_TRUE(r);
    EXPECT_EQ(lcdFlagsOf(*r), lcdFlag(LcdBit::Minus) | lcdFlag(LcdBit::Volt) |
                                  lcdFlag(LcdBit::Hertz) | lcdFlag(LcdBit::Dc));
    // The two positions count from opposite ends. For 12.34, decimalPosOf gives 1, one less than
    // the decimals, while point gives 2, the digits before the point; on four digits they add up
    // to 3.
    EXPECT_EQ(decimalPosOf(*r), 1);
    EXPECT_EQ(r->point, 2);
    EXPECT_EQ(r->digitCount, 4);
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ((Digits{r->digits[0], r->digits[1], r->digits[2], r->digits[3]}),
              (Digits{1, 2, 3, 4}));
    EXPECT_DOUBLE_EQ(r->value, -12.34);
    EXPECT_EQ(r->valueText(), "-12.34");
    // With both units lit the unit text joins them, hertz first, but the quantity is decided by
    // the volt.
    EXPECT_EQ(r->unit, "HzV");
    EXPECT_EQ(r->quantity, Quantity::Voltage);
    EXPECT_TRUE(r->dc);
    EXPECT_FALSE(r->ac);
    EXPECT_FALSE(r->overload);
}

// Every annunciator bit has a symbol of its own, so the family's flags come
// back from a reading unchanged.
TEST(LcdPacketReading, FlagsAndSymbolsMapOneToOne) {
    // The loop relies on Minus being the highest bit number; an annunciator numbered above it
    // would go untested until the bound is changed.
    for (int bit = 0; bit <= LcdBit::Minus; ++bit) {
        const MeterReading r = readingOfPacket({lcdFlag(bit), kNoPoint, {1, 2, 3, 4}, 1234});
        EXPECT_EQ(lcdFlagsOf(r), lcdFlag(bit)) << bit;
        EXPECT_EQ(std::popcount(r.symbols), 1) << bit;
    }
}

TEST(LcdPacketReading, UnitPrefixAndQuantity) {
    using namespace LcdBit;
    const struct {
        std::int32_t flags;
        const char* prefix;
        const char* unit;
        // Empty when the annunciators name no quantity. No unit and no prefix reads as a
        // temperature, whereas a lone kilo keeps its prefix and gets no quantity. Percent outranks
        // volt and also drops the prefix.
        std::optional<Quantity> quantity;
    } cases[] = {
        {lcdFlag(Milli) | lcdFlag(Volt), "m", "V", Quantity::Voltage},
        {lcdFlag(Kilo) | lcdFlag(Ohm), "k", "ohm", Quantity::Resistance},
        {lcdFlag(Micro) | lcdFlag(Ampere), "u", "A", Quantity::Current},
        {lcdFlag(Nano) | lcdFlag(Farad), "n", "F", Quantity::Capacitance},
        {lcdFlag(Mega) | lcdFlag(Hertz), "M", "Hz", Quantity::Frequency},
        {lcdFlag(Percent) | lcdFlag(Kilo) | lcdFlag(Volt), "", "%", Quantity::Duty},
        {lcdFlag(Hold) | lcdFlag(Auto), "", "", Quantity::Temperature},
        {lcdFlag(Kilo), "k", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const MeterReading r = readingOfPacket({c.flags, kNoPoint, {1, 2, 3, 4}, 1234});
        EXPECT_EQ(r.prefix, c.prefix) << c.flags;
        EXPECT_EQ(r.unit, c.unit) << c.flags;
        EXPECT_EQ(r.quantity, c.quantity) << c.flags;
    }
}

TEST(DisplayFromValue, ShowsTheMagnitudeOnFourDigits) {
    // Overload made from a number has kDigitBlank in the outer places, while the same display
    // decoded from a packet has kNoDigit there.
    constexpr Digits kOver{kDigitBlank, 0, kDigitL, kDigitBlank};
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding is half to even on the scaled number: 0.0015 scales to 1.5 and shows 2, 0.0005
    // scales to 0.5 and shows 0. For 9.9999 three decimals give 9999.9, which rounds to 10000 and
    // does not fit, so two decimals are used and 10.00 appears.
    const struct {
        double value;
        std::uint8_t pos;
        Digits digits;
    } cases[] = {
        {0.0, 2, {0, 0, 0, 0}},
        {-0.0, 2, {0, 0, 0, 0}},
        {25.0, kNoPoint, {0, 0, 2, 5}},
        {-3.5, 2, {3, 5, 0, 0}},
        {12.34, 1, {1, 2, 3, 4}},
        {1234.5, kNoPoint, {1, 2, 3, 4}}, // the half goes to the even neighbour
        {1235.5, kNoPoint, {1, 2, 3, 6}},
        {123.45, 0, {1, 2, 3, 4}},
        {0.5, 2, {0, 5, 0, 0}},
        {0.0015, 2, {0, 0, 0, 2}},
        {0.0005, 2, {0, 0, 0, 0}},
        {1e-20, 2, {0, 0, 0, 0}},
        {9999.0, kNoPoint, {9, 9, 9, 9}},
        {99999.0, kNoPoint, kOver},
        {9999.5, kNoPoint, kOver}, // rounds up to 10000
        // Rounding carries into a fifth digit: one decimal fewer, not overload.
        {9.9999, 1, {1, 0, 0, 0}},
        {99.996, 0, {1, 0, 0, 0}},
        {999.95, kNoPoint, {1, 0, 0, 0}},
        {999.5, 0, {9, 9, 9, 5}},
        {1e300, kNoPoint, kOver},
        {inf, kNoPoint, kOver},
        {-inf, kNoPoint, kOver},
        {std::nan(""), kNoPoint, kOver},
    };
    for (const auto& c : cases) {
        // The value 42 and the volt flag are markers: setDisplayFromValue may change only digits
        // and point. It does not light Minus either, so -3.5 leaves the flags at volt alone.
        MeterReading r = readingOfPacket({lcdFlag(LcdBit::Volt), kNoPoint, {}, 42.0});
        setDisplayFromValue(r, c.value);
        EXPECT_EQ(decimalPosOf(r), c.pos) << c.value;
        EXPECT_EQ((Digits{r.digits[0], r.digits[1], r.digits[2], r.digits[3]}), c.digits)
            << c.value;
        EXPECT_EQ(lcdFlagsOf(r), lcdFlag(LcdBit::Volt)) << c.value;
        EXPECT_EQ(r.value, 42.0) << c.value;
    }
}

// A display of five digits (a 22,000-count meter) works the same way, one
// digit further.
TEST(DisplayFromValue, ShowsTheMagnitudeOnFiveDigits) {
    const struct {
        double value;
        std::uint8_t point;
        const char* text;
    } cases[] = {
        {0.0, 1, "0.0000"},         {12.345, 2, "12.345"},  {-1.5, 1, "-1.5000"},
        {21999, kNoPoint, "21999"}, {9.99996, 2, "10.000"}, {99999.5, kNoPoint, "0L"},
    };
    for (const auto& c : cases) {
        MeterReading r;
        // The digit count decides how many decimals fit, so it has to be set before the display is
        // filled. Minus is lit by hand because the sign is left to the caller.
        r.digitCount = 5;
        r.light(Symbol::Minus, c.value < 0);
        setDisplayFromValue(r, c.value);
        EXPECT_EQ(r.point, c.point) << c.value;
        EXPECT_EQ(r.valueText(), c.text) << c.value;
    }
}

// The point goes where the number written with 15 significant digits puts it
// among its first five characters; the display works that out without
// writing the number. Values a hair off a whole number are the cases that
// matter: 77.00000000000001 writes as "77", so it shows no point.
TEST(DisplayFromValue, PointFollowsTheNumberWrittenOut) {
    // Predicts the point from text. The index is made one-based so that 0 can mean no point:
    // "12.34" has its dot at 3 and gives position 1, while "1234." has it at 5, behind the last
    // digit, and gives kNoPoint.
    auto writtenPoint = [](double value) -> std::uint8_t {
        const std::string head = plainNumber(std::fabs(value)).substr(0, 5);
        const auto dot = head.find('.');
        const std::size_t p = dot == std::string::npos ? 0 : dot + 1;
        return p == 1 || p == 2 ? 2 : p == 3 ? 1 : p == 4 ? 0 : kNoPoint;
    };
    std::vector<double> values{77.00000000000001,  9.999999999999998,  99.99999999999999,
                               999.9999999999999,  0.9999999999999999, 0.99999999999999,
                               12.340000000000002, 1.0000000000000002, 5.000000000000005,
                               1000.0000000000001};
    std::mt19937_64 random(12);
    // Drawing the exponent evenly spreads the values over all decades from 0.000001 to 100000;
    // drawing the value itself would leave hardly any small ones.
    std::uniform_real_distribution<double> exponent(-6, 5);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::pow(10.0, exponent(random));
        values.push_back(v);
        // Whole numbers nudged by a few units in the last place either way.
        const double whole = std::round(v);
        values.push_back(std::nextafter(whole, 0.0));
        values.push_back(std::nextafter(std::nextafter(whole, 1e9), 1e9));
        // A relative nudge lands on both sides of the 15-digit limit: 1 becomes 1.000000000000003
        // and writes as "1", while 9 grows by 0.000000000000027 and keeps a point. The negative
        // value below also exercises the magnitude.
        values.push_back(whole + whole * 3e-15);
        values.push_back(-(whole - whole * 6e-15));
    }
    for (double v : values) {
        // Zero appears here when a small value rounds to it. It is left out because it shows as
        // 0.000, with a point, although it is a whole number.
        if (v == 0.0)
            continue;
        MeterReading r;
        r.digitCount = 4;
        setDisplayFromValue(r, v);
        const std::uint8_t written = writtenPoint(v);
        // The carry of a rounding may move the point further right; only
        // compare where it does not.
        const double scaled =
            written == kNoPoint ? std::fabs(v) : std::fabs(v) * std::pow(10.0, written + 1);
        // For 12.34 the scaled value is 1234 and the comparison is made. For 9.9999 it rounds to
        // 10000 and is skipped, as are numbers too large for four digits.
        if (roundHalfEven(scaled, 0) < 10000.0) {
            ASSERT_EQ(decimalPosOf(r), written) << std::setprecision(17) << v;
        }
    }
}

} // namespace
} // namespace zrm
