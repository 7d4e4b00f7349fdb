/*
 * Checks how the lit display symbols become a unit, limits and a full scale, and how values move
 * between units. DeriveUnit fills two texts: ReadingUnit, the unit with the prefix on the display,
 * and UnitText, the unit the limits are set in. ValueInLimitUnit converts from the first to the
 * second, and RescaleSamples brings stored samples along when the second changes. The remaining
 * tests cover the needle, the frequency adapter, and the parsing of prefixes and value texts.
 */
#include "meter/packet.h"
#include "meter/units.h"
#include "tests/meter/lcdreading.h"

#include <gtest/gtest.h>

#include <string>

namespace zrm {
namespace {

// Limits that differ per quantity, so a test sees which ones were installed.
Settings distinctLimits() {
    Settings s;
    s.of(Quantity::Voltage).LimitUnit = "V";
    s.of(Quantity::Current).LimitUnit = "mA";
    s.of(Quantity::Capacitance).LimitUnit = "nF";
    s.of(Quantity::Resistance).LimitUnit = "kohm";
    s.of(Quantity::Frequency).LimitUnit = "Hz";
    // Each low is the negative of its high, so a table row needs only the low to check both.
    s.of(Quantity::Voltage).LimitLow = -1, s.of(Quantity::Voltage).LimitHigh = 1;
    s.of(Quantity::Current).LimitLow = -2, s.of(Quantity::Current).LimitHigh = 2;
    s.of(Quantity::Capacitance).LimitLow = -3, s.of(Quantity::Capacitance).LimitHigh = 3;
    s.of(Quantity::Resistance).LimitLow = -4, s.of(Quantity::Resistance).LimitHigh = 4;
    s.of(Quantity::Frequency).LimitLow = -5, s.of(Quantity::Frequency).LimitHigh = 5;
    s.of(Quantity::Duty).LimitLow = -6, s.of(Quantity::Duty).LimitHigh = 6;
    s.of(Quantity::Temperature).LimitLow = -7, s.of(Quantity::Temperature).LimitHigh = 7;
    return s;
}

// Combines symbol numbers into one mask; an empty list gives 0, a display with nothing lit.
std::int32_t flags(std::initializer_list<int> bits) {
    std::int32_t f = 0;
    for (int b : bits)
        f |= lcdFlag(b);
    return f;
}

TEST(DeriveUnit, UnitTextLimitsAndLimitUnit) {
    using namespace LcdBit;
    // The two texts differ on purpose: millivolts on the display give the reading unit "mV", while
    // the limit unit stays the "V" from the settings.
    struct {
        std::int32_t flags;
        const char* readingUnit;
        const char* unitText;
        std::int32_t low;
    } const cases[] = {
        {flags({Milli, Volt}), "mV", "V", -1},
        {flags({Micro, Ampere}), "uA", "mA", -2},
        {flags({Nano, Farad}), "nF", "nF", -3},
        {flags({Kilo, Ohm}), "Kohm", "kohm", -4},
        {flags({Mega, Hertz}), "MHz", "Hz", -5},
        {flags({Percent}), "%", "%", -6},
        {flags({Percent, Kilo}), "%", "%", -6}, // % replaces any prefix
        {0, "C", "C", -7},                      // bare number: temperature
        {flags({Hertz, Volt}), "HzV", "V", -1}, // both lit: V installed last
        {flags({Hold, Beeper, Diode, LowBattery, Auto, Dc}), "C", "C", -7},
    };
    for (const auto& c : cases) {
        const Settings s = distinctLimits();
        CurrentReading r;
        // This letter becomes the unit when no unit symbol is lit. Symbols such as Hold or Auto do
        // not count as one, as the last row shows.
        r.TempUnitLetter = "C";
        r.meter = test::lcdReading(c.flags, 1);
        DeriveUnit(s, r);
        EXPECT_EQ(r.ReadingUnit, c.readingUnit) << c.flags;
        EXPECT_EQ(r.UnitText, c.unitText) << c.flags;
        EXPECT_EQ(r.ActiveLimitLow, c.low) << c.flags;
        EXPECT_EQ(r.ActiveLimitHigh, -c.low) << c.flags;
    }
}

TEST(DeriveUnit, PrefixWithoutUnitKeepsLimitUnitAndLimits) {
    CurrentReading r;
    // None of these values occurs in distinctLimits(), so an installed unit or limit would be
    // noticed. Kilo alone names no quantity, and only the reading unit changes.
    r.UnitText = "mV";
    r.ActiveLimitLow = 11;
    r.ActiveLimitHigh = 22;
    r.meter = test::lcdReading(lcdFlag(LcdBit::Kilo), 0);
    DeriveUnit(distinctLimits(), r);
    EXPECT_EQ(r.ReadingUnit, "K");
    EXPECT_EQ(r.UnitText, "mV");
    EXPECT_EQ(r.ActiveLimitLow, 11);
    EXPECT_EQ(r.ActiveLimitHigh, 22);
}

TEST(DeriveUnit, FullScaleTable) {
    using namespace LcdBit;
    // A row picks the smallest scale that holds the size of the reading, with the bound included:
    // 4 V stays on 4, -4.001 V moves to 40, and 400.1 V moves to 1000. The same number can give
    // another scale under another prefix, such as 40 for 40 mA but 400 for 40 in microamperes.
    struct {
        std::int32_t flags;
        const char* tempLetter;
        double reading;
        std::int16_t expected;
    } const cases[] = {
        {flags({Milli, Volt}), "C", 399.9, 400},
        {flags({Volt}), "C", 4, 4},
        {flags({Volt}), "C", -4.001, 40},
        {flags({Volt}), "C", 40, 40},
        {flags({Volt}), "C", 400, 400},
        {flags({Volt}), "C", 400.1, 1000},
        {flags({Volt}), "C", 9999, 1000},
        {flags({Micro, Ampere}), "C", 400, 400},
        {flags({Micro, Ampere}), "C", 400.1, 4000},
        {flags({Milli, Ampere}), "C", 40, 40},
        {flags({Milli, Ampere}), "C", 40.1, 400},
        {flags({Ampere}), "C", 1, 10},
        {flags({Ohm}), "C", 1, 400},
        {flags({Kilo, Ohm}), "C", 2.5, 4},
        {flags({Kilo, Ohm}), "C", 40, 40},
        {flags({Kilo, Ohm}), "C", 400, 400},
        {flags({Kilo, Ohm}), "C", 500, 123}, // unchanged
        {flags({Mega, Ohm}), "C", 4, 4},
        {flags({Mega, Ohm}), "C", 4.1, 40},
        {flags({Nano, Farad}), "C", 40, 40},
        {flags({Nano, Farad}), "C", 41, 400},
        {flags({Micro, Farad}), "C", 4, 4},
        {flags({Micro, Farad}), "C", 40, 40},
        {flags({Micro, Farad}), "C", 41, 100},
        {flags({Milli, Hertz}), "C", 1, 1000},
        {flags({Hertz}), "C", 10, 10},
        {flags({Hertz}), "C", 100, 100},
        {flags({Hertz}), "C", 101, 1000},
        {flags({Kilo, Hertz}), "C", 5, 10},
        {flags({Mega, Hertz}), "C", 10, 10},
        {flags({Mega, Hertz}), "C", 400, 400},
        {flags({Mega, Hertz}), "C", 401, 1400},
        {flags({Percent}), "C", 50, 100},
        {0, "C", 200, 200},
        {0, "C", 400, 400},
        {0, "C", 401, 1400},
        {0, "F", 400, 400},
        {0, "F", 1000, 1000},
        {0, "F", 1001, 2600},
        {flags({Farad}), "C", 1, 400},       // a bare farad reads as the unit "F"
        {flags({Hertz, Volt}), "C", 1, 123}, // "HzV" is in no row: unchanged
        {flags({Kilo}), "C", 1, 123},
    };
    for (const auto& c : cases) {
        CurrentReading r;
        r.TempUnitLetter = c.tempLetter;
        r.meter = test::lcdReading(c.flags, c.reading);
        // 123 is no scale of the table, so finding it afterwards proves that the field was left
        // alone.
        r.AnalogFullScale = 123;
        const bool changed = DeriveUnit(distinctLimits(), r);
        EXPECT_EQ(r.AnalogFullScale, c.expected) << r.ReadingUnit << " " << c.reading;
        // The return value tells whether a scale was found: 500 Kohm lies above the last row for
        // that unit and gives false.
        EXPECT_EQ(changed, c.expected != 123) << r.ReadingUnit << " " << c.reading;
    }
}

TEST(DeriveUnit, OverloadFullScaleFollowsThePoint) {
    // An overload has no size to compare, so the position of the decimal point tells the range: 2
    // gives 4, 1 gives 40 and 0 gives 400. With 255, the value the adapter test expects for a
    // display without a point, the scale is 1000.
    const std::pair<std::uint8_t, std::int16_t> cases[] = {{2, 4}, {1, 40}, {0, 400}, {255, 1000}};
    for (const auto& [point, scale] : cases) {
        CurrentReading r;
        r.meter = test::lcdReading(lcdFlag(LcdBit::Ohm), kOverloadReading, point);
        DeriveUnit(distinctLimits(), r);
        EXPECT_EQ(r.AnalogFullScale, scale) << int(point);
    }
}

TEST(ValueInLimitUnit, EveryConvertiblePair) {
    // "Kohm" and "kohm" are the same unit here, since the display and the settings spell it
    // differently; the same holds for KHz. Percent and temperature ignore the limit unit and pass
    // through, temperature rounded to two decimals. A pair that does not convert gives 0, not the
    // unconverted reading.
    struct {
        const char* from;
        const char* to;
        double reading;
        double expected;
    } const cases[] = {
        {"mV", "mV", 5, 5},
        {"mV", "V", 5, 0.005},
        {"V", "mV", 5, 5000},
        {"V", "V", 5, 5},
        {"uA", "uA", 5, 5},
        {"uA", "mA", 5, 0.005},
        {"uA", "A", 5, 0.000005},
        {"mA", "uA", 5, 5000},
        {"mA", "mA", 5, 5},
        {"mA", "A", 5, 0.005},
        {"A", "uA", 5, 5000000},
        {"A", "mA", 5, 5000},
        {"A", "A", 5, 5},
        {"ohm", "ohm", 5, 5},
        {"ohm", "kohm", 5, 0.005},
        {"ohm", "Kohm", 5, 0.005},
        {"ohm", "Mohm", 5, 0.000005},
        {"Kohm", "ohm", 5, 5000},
        {"kohm", "kohm", 5, 5},
        {"Kohm", "Mohm", 5, 0.005},
        {"Mohm", "ohm", 5, 5000000},
        {"Mohm", "kohm", 5, 5000},
        {"Mohm", "Mohm", 5, 5},
        {"nF", "nF", 5, 5},
        {"nF", "uF", 5, 0.005},
        {"uF", "nF", 5, 5000},
        {"uF", "uF", 5, 5},
        {"mHz", "mHz", 5, 5},
        {"mHz", "Hz", 5, 0.005},
        {"mHz", "kHz", 5, 0.000005},
        {"mHz", "MHz", 5, 5e-9},
        {"Hz", "mHz", 5, 5000},
        {"Hz", "Hz", 5, 5},
        {"Hz", "KHz", 5, 0.005},
        {"Hz", "MHz", 5, 0.000005},
        {"KHz", "mHz", 5, 5000000},
        {"KHz", "Hz", 5, 5000},
        {"kHz", "kHz", 5, 5},
        {"KHz", "MHz", 5, 0.005},
        {"MHz", "mHz", 5, 5e9},
        {"MHz", "Hz", 5, 5000000},
        {"MHz", "kHz", 5, 5000},
        {"MHz", "MHz", 5, 5},
        {"%", "V", 42.5, 42.5},
        {"C", "C", 25.575, 25.58},
        {"F", "ohm", 25.565, 25.56},
        // pairs that do not convert
        {"mV", "mA", 5, 0},
        {"HzV", "V", 5, 0},
        {"K", "V", 5, 0},
        {"uF", "F", 5, 0},
    };
    for (const auto& c : cases) {
        CurrentReading r;
        r.ReadingUnit = c.from;
        r.UnitText = c.to;
        r.meter.value = c.reading;
        EXPECT_DOUBLE_EQ(ValueInLimitUnit(r), c.expected) << c.from << " -> " << c.to;
    }
}

TEST(ValueInLimitUnit, NineThousandNineHundredNinetyNineIsOverload) {
    CurrentReading r;
    r.ReadingUnit = "V";
    r.UnitText = "V";
    // The size decides, not the sign, so -9999 is an overload too. The result is a fixed marker,
    // which is why it is compared exactly.
    for (double reading : {9999.0, -9999.0, kOverloadReading}) {
        r.meter.value = reading;
        EXPECT_EQ(ValueInLimitUnit(r), kOverloadValue) << reading;
    }
    // Just below the mark the value is converted as usual.
    r.meter.value = 9998.9;
    EXPECT_DOUBLE_EQ(ValueInLimitUnit(r), 9998.9);
}

// The percentage is not capped at 100: 9999 on a scale of 1000 gives 999.9. The sign is dropped,
// so -2 of 4 is 50. From 10000 on, the result is a fixed 101, just past full scale, whatever the
// scale is.
TEST(Needle, PercentOfFullScaleAndOverRange) {
    EXPECT_DOUBLE_EQ(needlePercent(9999, 1000), 999.9);
    EXPECT_DOUBLE_EQ(needlePercent(-2, 4), 50);
    EXPECT_EQ(needlePercent(kOverloadReading, 1000), 101);
    EXPECT_EQ(needlePercent(10000, 1000), 101);
}

TEST(FrequencyAdapter, MultipliesBy128AndMovesUpOnePrefix) {
    using namespace LcdBit;
    // The prefix moves up only when the product is too large for the display. 19.99 kHz * 128 =
    // 2558.72 kHz becomes 2.55872 MHz, but 5 kHz * 128 = 640 kHz stays in kHz. From Milli the next
    // step is no prefix at all: 500 mHz gives 64 Hz.
    struct {
        std::int32_t flags;
        double reading;
        double expected;
        std::int32_t expectedFlags;
        std::uint8_t expectedPoint;
    } const cases[] = {
        {flags({Kilo, Hertz}), 19.99, 2.55872, flags({Mega, Hertz}), 2},
        {flags({Hertz}), 50.00, 6.4, flags({Kilo, Hertz}), 2},
        {flags({Mega, Hertz}), 5.000, 640, flags({Mega, Hertz}), 255},
        {flags({Milli, Hertz}), 500, 64, flags({Hertz}), 255},
        {flags({Milli, Hertz}), 5, 640, flags({Milli, Hertz}), 255},
        {flags({Kilo, Hertz}), 5, 640, flags({Kilo, Hertz}), 255},
    };
    Settings s;
    s.FreqAdapter = true;
    for (const auto& c : cases) {
        CurrentReading r;
        r.meter = test::lcdReading(c.flags, c.reading);
        ApplyFrequencyAdapter(s, r);
        // The value keeps more digits than the display can show, so later steps do not work with a
        // rounded number.
        EXPECT_DOUBLE_EQ(r.meter.value, c.expected) << c.reading;
        // Comparing all flags also proves that the old prefix went out when the new one was lit.
        EXPECT_EQ(lcdFlagsOf(r.meter), c.expectedFlags) << c.reading;
        EXPECT_EQ(decimalPosOf(r.meter), c.expectedPoint) << c.reading;
    }
}

// Each half fails one condition: first the adapter is on but the reading is in volts, then the
// reading is in hertz but the adapter is off by default.
TEST(FrequencyAdapter, LeavesOtherReadingsAlone) {
    Settings on;
    on.FreqAdapter = true;
    CurrentReading volts;
    volts.meter = test::lcdReading(lcdFlag(LcdBit::Volt), 50);
    ApplyFrequencyAdapter(on, volts);
    EXPECT_EQ(volts.meter.value, 50);

    CurrentReading hertz;
    hertz.meter = test::lcdReading(lcdFlag(LcdBit::Hertz), 50);
    ApplyFrequencyAdapter(Settings{}, hertz);
    EXPECT_EQ(hertz.meter.value, 50);
}

TEST(PrefixFactor, ByUnitTextAndTrimsTheCallersText) {
    // Case matters for m and M, which are a factor of 1e9 apart, but not for k and K. A text
    // without a prefix, even an empty one, gives 1, so multiplying by the factor is harmless.
    const std::pair<const char*, double> cases[] = {
        {"mV", 1e-3},  {"mA", 1e-3}, {"mHz", 1e-3}, {"uF", 1e-6},   {"uA", 1e-6}, {"nF", 1e-9},
        {"kohm", 1e3}, {"KHz", 1e3}, {"Mohm", 1e6}, {"MHz", 1e6},   {"ohm", 1},   {"%", 1},
        {"Hz", 1},     {"V", 1},     {"C", 1},      {"F", 1 / 1.8}, {"", 1},
    };
    for (const auto& [text, factor] : cases) {
        // PrefixFactor changes the string it is given, so each literal is copied into a variable
        // first.
        std::string unit = text;
        EXPECT_DOUBLE_EQ(PrefixFactor(unit), factor) << text;
    }
    std::string padded = " mV ";
    EXPECT_DOUBLE_EQ(PrefixFactor(padded), 1e-3);
    // The spaces are gone from the caller's own string, not just from a copy used for the lookup.
    EXPECT_EQ(padded, "mV");
}

// "kohm" and "Mohm" match on their last letter, which skips the prefix. C and F need a rule of
// their own because their last letters differ. An empty text matches another empty one but not
// "V".
TEST(SameQuantity, TemperatureLettersOrLastCharacter) {
    EXPECT_TRUE(SameQuantity("C", "F"));
    EXPECT_TRUE(SameQuantity("mV", "V"));
    EXPECT_TRUE(SameQuantity("kohm", "Mohm"));
    EXPECT_TRUE(SameQuantity("nF", "uF"));
    EXPECT_TRUE(SameQuantity("Hz", "MHz"));
    EXPECT_FALSE(SameQuantity("V", "A"));
    EXPECT_FALSE(SameQuantity("", "V"));
    EXPECT_TRUE(SameQuantity("", ""));
}

TEST(RescaleSamples, ConvertsTheWholeBufferThenInstallsUnitAndLimits) {
    CurrentReading r;
    r.UnitText = "mV";
    Samples samples;
    samples.SampleValues = {7, 1500, -250, 0}; // index 0 unused; 3 an empty slot
    // From mV to V each sample is multiplied by 0.001, so 1500 becomes 1.5 and -250 becomes -0.25.
    // The factor depends on the old UnitText, so the samples have to be converted before the new
    // unit is installed.
    RescaleSamples(r, samples, "V", -2, 3);
    // The unused slot must stay at 7; conversion starts at index 1.
    EXPECT_EQ(samples.SampleValues[0], 7);
    EXPECT_DOUBLE_EQ(samples.SampleValues[1], 1.5);
    EXPECT_DOUBLE_EQ(samples.SampleValues[2], -0.25);
    EXPECT_EQ(samples.SampleValues[3], 0);
    EXPECT_EQ(r.UnitText, "V");
    EXPECT_EQ(r.ActiveLimitLow, -2);
    EXPECT_EQ(r.ActiveLimitHigh, 3);

    RescaleSamples(r, samples, "", 5, 6); // no unit: limits only
    EXPECT_DOUBLE_EQ(samples.SampleValues[1], 1.5);
    EXPECT_EQ(r.UnitText, "V");
    EXPECT_EQ(r.ActiveLimitLow, 5);

    Samples none; // before the first run there is no buffer
    // The vector is empty here, so the conversion must not assume that even index 0 exists; the
    // unit is installed all the same.
    RescaleSamples(r, none, "mV", 0, 0);
    EXPECT_EQ(r.UnitText, "mV");
}

TEST(ParseValueText, NumbersOverloadAndGarbage) {
    // The whole text must be one decimal number, so "1.2.3" and "1e" are refused rather than read
    // up to the first bad character. inf, nan and 0x10 need care because strtod would accept them,
    // and 1e999 is refused as it exceeds a double. Overload gives the same value with or without a
    // minus sign.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12.5", 12.5},
        {" -0.25 ", -0.25},
        {"+3", 3},
        {"1e3", 1000},
        {".5", 0.5},
        {"7.", 7},
        {" 0L", kOverloadText},
        {"-0L", kOverloadText},
        {"0", 0.0},
        {"-0.000", 0.0},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12,5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"1e", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        std::string t = text;
        // Comparing optionals keeps a real zero apart from a failure: "0" holds 0.0, while "abc"
        // holds nothing.
        EXPECT_EQ(ParseValueText(t), value) << text;
    }
    std::string padded = "  42  ";
    // Called only for its side effect: it trims the caller's string in place.
    ParseValueText(padded);
    EXPECT_EQ(padded, "42");
}

} // namespace
} // namespace zrm
