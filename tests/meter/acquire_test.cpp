/*
 * Feeds encoded packets through the acquisition step and checks what each leaves in the meter
 * state: value, units, limits, full scale and needle. Each reading is turned into a display image,
 * encoded as a packet and then acquired, so the decoder is exercised as well. State carries over
 * from one packet to the next, and several tests rely on that by feeding a sequence. The last test
 * uses the shipped settings in place of the fixture's hand-made ones.
 */
#include "base/startup.h"
#include "meter/acquire.h"
#include "meter/statistics.h"
#include "meter/thermocouple.h"
#include "meter/units.h"
#include "sim/encoder.h"
#include "tests/meter/lcdreading.h"
#include "tests/testmeter.h"

#include <gtest/gtest.h>

namespace zrm {
namespace {

class Acquire : public ::testing::Test {
  protected:
    // Sets the limit units that LastValue is converted to and starts the reading as a temperature
    // in C. The full scale of 200 gives the first packet something to change from.
    void SetUp() override {
        state.context.settings.of(Quantity::Voltage).LimitUnit = "V";
        state.context.settings.of(Quantity::Resistance).LimitUnit = "ohm";
        state.context.settings.of(Quantity::Frequency).LimitUnit = "Hz";
        state.context.settings.of(Quantity::Temperature).LimitLow = -20;
        state.context.settings.of(Quantity::Temperature).LimitHigh = 120;
        state.reading.TempUnitLetter = "C";
        state.reading.ReadingUnit = "C";
        state.reading.UnitText = "C";
        state.reading.AnalogFullScale = 200;
    }

    // The flags choose the quantity: a unit bit such as Volt selects it, and 0 means a
    // temperature.
    PacketOutcome feed(double value, std::int32_t flags) {
        return test::acquirePacket(state, encodePacket(displayForValue(value, flags)));
    }

    // Must stay declared before state, which is constructed from it; members are initialised in
    // order of declaration.
    AppContext context;

    MeterState state{context};
};

TEST_F(Acquire, MillivoltsInAVoltLimitUnit) {
    const auto outcome = feed(123.4, lcdFlag(LcdBit::Milli) | lcdFlag(LcdBit::Volt));
    ASSERT_TRUE(outcome.accepted);
    EXPECT_EQ(state.reading.ReadingUnit, "mV");
    EXPECT_EQ(state.reading.UnitText, "V");
    // LastValue is in the limit unit, so 123.4 mV becomes 0.1234 V, while ReadingUnit keeps the
    // prefix shown on the display.
    EXPECT_DOUBLE_EQ(state.reading.LastValue, 0.1234);
    EXPECT_EQ(state.reading.AnalogFullScale, 400);
    EXPECT_TRUE(outcome.fullScaleChanged);
    // The needle follows the displayed number and not the converted one: 123.4 of 400 is 30.85
    // percent.
    EXPECT_DOUBLE_EQ(state.reading.NeedlePercent, 123.4 / 400 * 100);
}

TEST_F(Acquire, RejectedPacketChangesNothing) {
    // A good packet first, so that the state holds real values that a rejected one could spoil.
    feed(1.5, lcdFlag(LcdBit::Volt));
    const CurrentReading before = state.reading;
    // Volt and ampere together name two units at once, which makes the packet unacceptable.
    auto bad = encodePacket(displayForValue(2.5, lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Ampere)));
    EXPECT_FALSE(test::acquirePacket(state, bad).accepted);
    EXPECT_EQ(state.reading.meter.value, before.meter.value);
    EXPECT_EQ(state.reading.LastValue, before.LastValue);
    EXPECT_EQ(state.reading.meter.symbols, before.meter.symbols);
}

TEST_F(Acquire, ScaleChangesOnSignOrUnitOnly) {
    const std::int32_t volts = lcdFlag(LcdBit::Volt);
    feed(1.5, volts);
    // The flag is cleared by hand between steps, so that each check shows the effect of the packet
    // just fed.
    state.run.ScaleChanged = false;
    feed(2.5, volts);
    EXPECT_FALSE(state.run.ScaleChanged);
    feed(-2.5, volts);
    EXPECT_TRUE(state.run.ScaleChanged);
    state.run.ScaleChanged = false;
    // Zero counts as a sign of its own: going from -2.5 to 0 is a change, while 0 after 0 is not.
    feed(0, volts); // to zero
    EXPECT_TRUE(state.run.ScaleChanged);
    state.run.ScaleChanged = false;
    feed(0, volts); // zero again: no change
    EXPECT_FALSE(state.run.ScaleChanged);
    // The value stays 0 here, so only the new unit can have set the flag.
    feed(0, lcdFlag(LcdBit::Ohm));
    EXPECT_TRUE(state.run.ScaleChanged);
}

TEST_F(Acquire, TemperatureStepFollowsThisPacketsOwnFlags) {
    state.context.settings.TempKType = true;
    // A volt packet comes first so that the next one changes quantity. A step that looked at the
    // previous packet's unit would leave 25 unconverted there, and would convert the volt packet
    // that follows.
    feed(5, lcdFlag(LcdBit::Volt));
    feed(25, 0); // the very first temperature packet is already converted
    EXPECT_DOUBLE_EQ(state.reading.meter.value, 25.57);
    EXPECT_EQ(state.reading.ReadingUnit, "C");
    // The limits change with the quantity: -20 is the fixture's lower temperature limit.
    EXPECT_EQ(state.reading.ActiveLimitLow, -20);
    EXPECT_DOUBLE_EQ(state.reading.LastValue, 25.57);
    feed(25, lcdFlag(LcdBit::Volt)); // and the first volt packet is not
    EXPECT_DOUBLE_EQ(state.reading.meter.value, 25);
}

TEST_F(Acquire, OverloadSkipsTheConversionsAndPinsTheNeedle) {
    state.context.settings.TempKType = true;
    DisplayImage image;
    // Blank, 0, L, blank is the overload display. Without a unit flag it counts as a temperature,
    // so the K-type conversion would apply if overload did not bypass it.
    image.digits = {kNoDigit, 0, kDigitL, kNoDigit};
    image.decimalPos = 1;
    image.flags = lcdFlag(LcdBit::Minus); // the sign of an overload is ignored
    ASSERT_TRUE(test::acquirePacket(state, encodePacket(image)).accepted);
    EXPECT_EQ(state.reading.meter.value, kOverloadReading);
    EXPECT_EQ(state.reading.LastValue, kOverloadValue);
    // One percent past full scale, so an overload differs from a reading at exactly 100.
    EXPECT_EQ(state.reading.NeedlePercent, 101);
    EXPECT_EQ(state.reading.AnalogFullScale, 40);
}

TEST_F(Acquire, FrequencyAdapterBeforeTheUnits) {
    state.context.settings.FreqAdapter = true;
    feed(50, lcdFlag(LcdBit::Hertz));
    // The adapter step comes first and turns 50 Hz into 6.4 KHz, a factor of 128. The unit step
    // then starts from that result, so LastValue is 6400 in the limit unit Hz. In the opposite
    // order LastValue would miss the factor.
    EXPECT_EQ(state.reading.ReadingUnit, "KHz");
    EXPECT_DOUBLE_EQ(state.reading.meter.value, 6.4);
    EXPECT_DOUBLE_EQ(state.reading.LastValue, 6400);
}

// The settings a build ships: everyday readings of every quantity keep their
// digits in the status bar and lie inside the graph's range, and a log file
// holds more than a day at one reading a second.
TEST(StarterSettings, ShowEverydayReadingsWithTheirDigits) {
    AppContext context;
    MeterState state{context};
    test::initialise(state, ZRM_SOURCE_DIR "/assets");
    // One reading a second fills 86400 places in a day, and the buffer must hold more than that.
    EXPECT_GT(state.context.settings.BufferSize, 24 * 3600);

    const std::int32_t hertz = lcdFlag(LcdBit::Hertz), ohm = lcdFlag(LcdBit::Ohm);
    const std::int32_t kilo = lcdFlag(LcdBit::Kilo), mega = lcdFlag(LcdBit::Mega);
    // Each row is what the meter displays and the text expected after conversion to the shipped
    // unit: 50 Hz becomes 0.05kHz and 22.0 Mohm becomes 22000.0kohm. Small values must not be
    // rounded away to zero.
    const struct {
        double display;
        std::int32_t flags;
        const char* min;
        Quantity quantity;
    } cases[] = {
        {50, hertz, "Min:0.05kHz", Quantity::Frequency},
        {4.7, kilo | hertz, "Min:4.7kHz", Quantity::Frequency},
        {9.999, mega | hertz, "Min:9999.0kHz", Quantity::Frequency},
        {120, ohm, "Min:0.12kohm", Quantity::Resistance},
        {22.0, mega | ohm, "Min:22000.0kohm", Quantity::Resistance},
        {12.34, lcdFlag(LcdBit::Volt), "Min:12.34V", Quantity::Voltage},
        {25.5, lcdFlag(LcdBit::Percent), "Min:25.5%", Quantity::Duty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.min);
        // Stops at a rejected packet, since the checks below would otherwise look at the previous
        // row's reading.
        ASSERT_TRUE(
            test::acquirePacket(state, encodePacket(displayForValue(c.display, c.flags))).accepted);
        // Restarts the statistics at this reading, so the minimum shown is this row's value and
        // not a smaller one from an earlier row.
        ResetStatistics(state.stats, state.reading.LastValue);
        EXPECT_EQ(statisticsPanels(state.stats, state.reading.UnitText).min, c.min);
        EXPECT_GE(state.reading.LastValue, state.context.settings.of(c.quantity).LimitLow);
        EXPECT_LE(state.reading.LastValue, state.context.settings.of(c.quantity).LimitHigh);
    }
}

} // namespace
} // namespace zrm
