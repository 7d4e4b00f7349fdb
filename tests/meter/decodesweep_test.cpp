// Every packet the decoder accepts, through the whole packet pass, against
// digests of the outputs the pass gave when it was first written. Any change
// to the decoder, the temperature and adapter steps or the unit arithmetic
// that alters a single bit of a single output shows up here.
//
// A packet's outcome depends on its annunciator class (unit, hertz, percent,
// prefix), its display (four digits, point, minus) and pass-through bits
// (hold, beeper, diode, low battery, RS232, auto, AC/DC), plus the settings.
// The sweep takes every class with every display a packet can carry, and
// every combination of pass-through bits with a few displays, under three
// sets of settings. Digit patterns are swept separately over every byte pair.
//
// To record new digests after an intended change of behaviour:
//   ZRM_SWEEP_DIGESTS=$PWD/tests/meter/decodesweep_digests.inc
//   build/tests/meter/zrm_meter_tests --gtest_filter='DecodeSweep.*'
#include "meter/acquire.h"
#include "meter/packet.h"
#include "meter/thermocouple.h"
#include "tests/meter/lcdreading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace zrm {
namespace {

// A 64-bit digest fed a word at a time; FNV-1a over bytes would cost more
// than the pass it checks.
struct Digest {
    std::uint64_t value = 14695981039346656037ull;

    void word(std::uint64_t w) {
        value = (value ^ w) * 0x100000001b3ull;
        value ^= value >> 29;
    }
    template <typename T> void add(const T& v) {
        static_assert(sizeof v <= 8);
        std::uint64_t w = 0;
        std::memcpy(&w, &v, sizeof v);
        word(w);
    }
    void add(const std::string& text) {
        word(text.size());
        for (std::size_t i = 0; i < text.size(); i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, text.data() + i, std::min<std::size_t>(8, text.size() - i));
            word(w);
        }
    }
};

// Bit positions in the packet, as byte and bit.
struct PacketBit {
    int byte, bit;
};
constexpr PacketBit kAmpere{12, 3}, kVolt{12, 2}, kHertz{12, 1}, kLowBattery{12, 0};
constexpr PacketBit kFarad{11, 3}, kOhm{11, 2}, kTriangle{11, 1}, kHold{11, 0};
constexpr PacketBit kMilli{10, 3}, kPercent{10, 2}, kMega{10, 1}, kBeeper{10, 0};
constexpr PacketBit kMicro{9, 3}, kNano{9, 2}, kKilo{9, 1}, kDiode{9, 0};
constexpr PacketBit kAc{0, 3}, kDc{0, 2}, kAuto{0, 1}, kRs232{0, 0};
constexpr PacketBit kMinus{1, 3};

void set(Packet& packet, PacketBit bit) {
    packet[static_cast<std::size_t>(bit.byte)] |= static_cast<std::uint8_t>(1u << bit.bit);
}

// Segment patterns of the digit codes 0 to 9 and L: high three bits in the
// first byte's low nibble, low four in the second's.
constexpr std::array<std::uint8_t, 11> kPatterns{0x7D, 0x05, 0x5B, 0x1F, 0x27, 0x3E,
                                                 0x7E, 0x15, 0x7F, 0x3F, 0x68};
constexpr std::uint8_t kDarkPattern = 0x00;

// One display: four pattern codes, the point (-1 none, else DecimalPos), minus.
struct Display {
    std::array<std::uint8_t, 4> patterns;
    int point;
    bool minus;
};

void putDisplay(Packet& packet, const Display& d) {
    for (std::size_t i = 0; i < 4; ++i) {
        packet[1 + 2 * i] |= static_cast<std::uint8_t>(d.patterns[i] >> 4);
        packet[2 + 2 * i] |= static_cast<std::uint8_t>(d.patterns[i] & 0x0F);
    }
    // DecimalPos 0 is the point after digit 3 (byte 7), 2 after digit 1 (byte 3).
    if (d.point >= 0)
        set(packet, {7 - 2 * d.point, 3});
    if (d.minus)
        set(packet, kMinus);
}

std::vector<Display> everyDisplay() {
    std::vector<Display> displays;
    for (int point = -1; point <= 2; ++point)
        for (bool minus : {false, true}) {
            for (int n = 0; n <= 9999; ++n)
                displays.push_back({{kPatterns[static_cast<std::size_t>(n / 1000)],
                                     kPatterns[static_cast<std::size_t>(n / 100 % 10)],
                                     kPatterns[static_cast<std::size_t>(n / 10 % 10)],
                                     kPatterns[static_cast<std::size_t>(n % 10)]},
                                    point,
                                    minus});
            // The meter's overload (blank, 0, L, blank), an L in each place,
            // and a dark display.
            const std::uint8_t L = kPatterns[10], zero = kPatterns[0];
            for (const auto& p : std::initializer_list<std::array<std::uint8_t, 4>>{
                     {kDarkPattern, zero, L, kDarkPattern},
                     {L, zero, zero, zero},
                     {zero, L, zero, zero},
                     {zero, zero, L, zero},
                     {zero, zero, zero, L},
                     {kDarkPattern, kDarkPattern, kDarkPattern, kDarkPattern}})
                displays.push_back({p, point, minus});
        }
    return displays;
}

// An annunciator class: at most one of the rule-1 units, hertz, percent and
// at most one prefix.
struct AnnunciatorClass {
    int unit; // 0 none, 1 A, 2 V, 3 F, 4 ohm
    bool hertz, percent;
    int prefix; // 0 none, 1 µ, 2 n, 3 k, 4 m, 5 M
};

void putClass(Packet& packet, const AnnunciatorClass& c) {
    static constexpr PacketBit kUnits[] = {kAmpere, kVolt, kFarad, kOhm};
    static constexpr PacketBit kPrefixes[] = {kMicro, kNano, kKilo, kMilli, kMega};
    if (c.unit > 0)
        set(packet, kUnits[c.unit - 1]);
    if (c.hertz)
        set(packet, kHertz);
    if (c.percent)
        set(packet, kPercent);
    if (c.prefix > 0)
        set(packet, kPrefixes[c.prefix - 1]);
}

// Bits that take no part in the unit arithmetic, in every combination. AC with
// DC, and the triangle beside a unit, are rejections.
std::vector<std::vector<PacketBit>> passThroughCombinations() {
    std::vector<std::vector<PacketBit>> combinations;
    const PacketBit free[] = {kHold, kLowBattery, kBeeper, kDiode, kRs232, kAuto, kTriangle};
    for (int mask = 0; mask < 128; ++mask)
        for (int acdc = 0; acdc < 4; ++acdc) {
            std::vector<PacketBit> bits;
            for (int i = 0; i < 7; ++i)
                if (mask & (1 << i))
                    bits.push_back(free[i]);
            if (acdc & 1)
                bits.push_back(kAc);
            if (acdc & 2)
                bits.push_back(kDc);
            combinations.push_back(std::move(bits));
        }
    return combinations;
}

void setUnits(Settings& s, int selection, const char* const (&units)[6]) {
    s.of(Quantity::Voltage).UnitSel = s.of(Quantity::Current).UnitSel =
        s.of(Quantity::Capacitance).UnitSel = s.of(Quantity::Resistance).UnitSel =
            s.of(Quantity::Frequency).UnitSel = s.of(Quantity::Temperature).UnitSel =
                static_cast<std::int16_t>(selection);
    s.of(Quantity::Voltage).LimitUnit = units[0];
    s.of(Quantity::Current).LimitUnit = units[1];
    s.of(Quantity::Capacitance).LimitUnit = units[2];
    s.of(Quantity::Resistance).LimitUnit = units[3];
    s.of(Quantity::Frequency).LimitUnit = units[4];
    s.of(Quantity::Temperature).LimitUnit = units[5];
}

// Three sets of settings: the first limit units with nothing converted; the
// second units with the K-type table, Fahrenheit and the adapter; the largest
// units with the K-type table in Celsius and an unusable capacitance unit.
void configure(MeterState& state, int configuration) {
    Settings& s = state.context.settings;
    s.of(Quantity::Voltage).LimitLow = -20, s.of(Quantity::Voltage).LimitHigh = 20,
    s.of(Quantity::Current).LimitLow = -2, s.of(Quantity::Current).LimitHigh = 2;
    s.of(Quantity::Capacitance).LimitLow = 0, s.of(Quantity::Capacitance).LimitHigh = 4,
    s.of(Quantity::Resistance).LimitLow = 0, s.of(Quantity::Resistance).LimitHigh = 400;
    s.of(Quantity::Frequency).LimitLow = 0, s.of(Quantity::Frequency).LimitHigh = 1000,
    s.of(Quantity::Duty).LimitLow = 0, s.of(Quantity::Duty).LimitHigh = 100;
    s.of(Quantity::Temperature).LimitLow = -50, s.of(Quantity::Temperature).LimitHigh = 1300;
    switch (configuration) {
    case 0:
        setUnits(s, 0, {"mV", "mA", "nF", "ohm", "Hz", "C"});
        break;
    case 1:
        setUnits(s, 1, {"V", "A", "uF", "kohm", "kHz", "F"});
        s.TempKType = true;
        s.FreqAdapter = true;
        break;
    default:
        setUnits(s, 2, {"V", "A", "", "Mohm", "MHz", "C"});
        s.TempKType = true;
        break;
    }
    CurrentReading& r = state.reading;
    r.TempUnitLetter = s.of(Quantity::Temperature).LimitUnit;
    r.ReadingUnit = r.UnitText = r.TempUnitLetter;
    r.ActiveLimitLow = s.of(Quantity::Temperature).LimitLow;
    r.ActiveLimitHigh = s.of(Quantity::Temperature).LimitHigh;
    r.AnalogFullScale = 200;
}

void addOutcome(Digest& digest, const MeterState& state, const PacketOutcome& outcome) {
    const CurrentReading& r = state.reading;
    digest.add(outcome.accepted);
    digest.add(outcome.fullScaleChanged);
    digest.add(state.run.ScaleChanged);
    // The display in the family's own terms, as the sweep has always read it.
    digest.add(lcdFlagsOf(r.meter));
    digest.add(decimalPosOf(r.meter));
    digest.add(test::lcdDigits(r.meter));
    digest.add(r.meter.value);
    digest.add(r.ReadingUnit);
    digest.add(r.UnitText);
    digest.add(r.ActiveLimitLow);
    digest.add(r.ActiveLimitHigh);
    digest.add(r.LastValue);
    digest.add(r.AnalogFullScale);
    digest.add(r.NeedlePercent);
}

// High nibbles and byte 13 carry nothing; give them varying junk.
void addNoise(Packet& packet, std::uint32_t counter) {
    for (std::size_t i = 0; i < packet.size(); ++i)
        packet[i] |= static_cast<std::uint8_t>(((counter * 7 + i * 13) & 0x0F) << 4);
    packet[13] = static_cast<std::uint8_t>(counter * 31);
}

constexpr int kConfigurations = 3;
constexpr int kUnitGroups = 20; // unit (5) x hertz (2) x percent (2)

// Digests in order: per configuration, the 20 unit groups (every prefix and
// display), then the pass-through group.
std::vector<std::uint64_t> sweep() {
    const std::vector<Display> displays = everyDisplay();
    const auto passThrough = passThroughCombinations();
    std::vector<std::uint64_t> digests;
    std::uint32_t counter = 0;
    for (int configuration = 0; configuration < kConfigurations; ++configuration) {
        AppContext context;
        MeterState initial{context};
        configure(initial, configuration);
        for (int group = 0; group < kUnitGroups; ++group) {
            MeterState state = initial;
            Digest digest;
            for (int prefix = 0; prefix <= 5; ++prefix) {
                const AnnunciatorClass c{group / 4, (group & 2) != 0, (group & 1) != 0, prefix};
                for (const Display& d : displays) {
                    Packet packet{};
                    putClass(packet, c);
                    putDisplay(packet, d);
                    addNoise(packet, ++counter);
                    state.run.ScaleChanged = false;
                    addOutcome(digest, state, test::acquirePacket(state, packet));
                }
            }
            digests.push_back(digest.value);
        }
        // Every pass-through combination with every class, on a few displays
        // that reach the temperature, adapter and overload paths.
        MeterState state = initial;
        Digest digest;
        const Display few[] = {displays[1234], displays[10006 * 2 + 25], displays[10006 * 5 + 9999],
                               displays[10006 * 6 + 10002], displays[10006 * 7 + 4]};
        for (const auto& bits : passThrough)
            for (int group = 0; group < kUnitGroups; ++group)
                for (int prefix = 0; prefix <= 5; ++prefix)
                    for (const Display& d : few) {
                        Packet packet{};
                        putClass(packet, {group / 4, (group & 2) != 0, (group & 1) != 0, prefix});
                        for (PacketBit bit : bits)
                            set(packet, bit);
                        putDisplay(packet, d);
                        addNoise(packet, ++counter);
                        state.run.ScaleChanged = false;
                        addOutcome(digest, state, test::acquirePacket(state, packet));
                    }
        digests.push_back(digest.value);
    }
    return digests;
}

const std::uint64_t kRecorded[] = {
#include "decodesweep_digests.inc"
};

TEST(DecodeSweep, EveryAcceptedPacketGivesTheRecordedOutputs) {
    const std::vector<std::uint64_t> digests = sweep();
    if (const char* path = std::getenv("ZRM_SWEEP_DIGESTS")) {
        std::ofstream out(path);
        out << "// Generated by DecodeSweep (decodesweep_test.cpp); do not edit.\n";
        for (std::uint64_t d : digests)
            out << "0x" << std::hex << d << "ull,\n";
        GTEST_SKIP() << "digests written to " << path;
    }
    ASSERT_EQ(digests.size(), std::size(kRecorded));
    for (std::size_t i = 0; i < digests.size(); ++i) {
        const std::size_t configuration = i / (kUnitGroups + 1);
        const std::size_t group = i % (kUnitGroups + 1);
        EXPECT_EQ(digests[i], kRecorded[i])
            << "settings " << configuration << ", "
            << (group == kUnitGroups ? std::string("pass-through bits")
                                     : "unit " + std::to_string(group / 4) + " hertz " +
                                           std::to_string((group >> 1) & 1) + " percent " +
                                           std::to_string(group & 1));
    }
}

TEST(DecodeSweep, EveryBytePairDecodesToItsDigit) {
    // Only the low three bits of the first byte and the low nibble of the
    // second count; every other pattern, a dark digit included, is no digit.
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const int pattern = (first & 7) << 4 | (second & 15);
            const auto known = std::find(kPatterns.begin(), kPatterns.end(), pattern);
            const int expected = known == kPatterns.end() ? kNoDigit : known - kPatterns.begin();
            ASSERT_EQ(
                DecodeDigit(static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)),
                expected)
                << first << " " << second;
        }
}

} // namespace
} // namespace zrm
