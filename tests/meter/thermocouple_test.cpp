/*
 * Checks the K-type table, the lookup from voltage to temperature, and the conversion of a
 * displayed temperature. convert() builds a new reading for each call and leaves it in the
 * fixture, so a test can look at the digits and the minus sign as well as the returned value.
 */
#include "meter/packet.h"
#include "meter/thermocouple.h"
#include "meter/thermocoupletable.h"
#include "tests/meter/lcdreading.h"

#include <gtest/gtest.h>

#include <array>

namespace zrm {
namespace {

class Temperature : public ::testing::Test {
  protected:
    double convert(double shown, bool kType, const char* letter) {
        Settings s;
        s.TempKType = kType;
        reading = CurrentReading{};
        reading.TempUnitLetter = letter;
        // The display shows its sign as a separate symbol, so a negative value needs the Minus
        // flag too.
        reading.meter = test::lcdReading(shown < 0 ? lcdFlag(LcdBit::Minus) : 0, shown);
        ApplyTemperatureUnit(s, reading);
        return reading.meter.value;
    }

    CurrentReading reading;
};

TEST_F(Temperature, TableRunsFromMinus270To1370StrictlyRising) {
    EXPECT_EQ(KTypeTable.front().temperature, -270);
    EXPECT_EQ(KTypeTable.front().voltage, -6.458);
    EXPECT_EQ(KTypeTable.back().temperature, 1370);
    EXPECT_EQ(KTypeTable.back().voltage, 54.807);
    // Entries are 10 °C apart: (0 + 270) / 10 = 27.
    EXPECT_EQ(KTypeTable[27].temperature, 0);
    EXPECT_EQ(KTypeTable[27].voltage, 0.0);
    // With two equal voltages in a row, a voltage would no longer stand for one temperature.
    for (std::size_t i = 1; i < KTypeTable.size(); ++i)
        EXPECT_LT(KTypeTable[i - 1].voltage, KTypeTable[i].voltage) << i;
}

TEST_F(Temperature, ConversionsOfTheMeterDisplay) {
    // The K-type correction comes before the change to Fahrenheit: 100 stays 100 °C and then gives
    // 100 * 1.8 + 32 = 212. A result of 99999 marks a voltage outside the table.
    struct {
        double shown;
        bool kType;
        const char* letter;
        double expected;
    } const cases[] = {
        {100, true, "C", 100},  // 4.095 mV, an exact entry
        {25, true, "C", 25.57}, // between 20 and 30 °C
        {-50, true, "C", -54.48},  {1, true, "C", 1.03},
        {1340, true, "C", 99999}, // above the last entry
        {-160, true, "C", 99999}, // below the first entry
        {25, false, "F", 77},      {-40, false, "F", -40},
        {36.6, false, "F", 97.88}, {100, true, "F", 212},
        {25, false, "C", 25},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(convert(c.shown, c.kType, c.letter), c.expected)
            << c.shown << (c.kType ? " K " : " ") << c.letter;
}

TEST_F(Temperature, DigitsAndSignFollowTheConvertedValue) {
    convert(100, true, "F");
    EXPECT_EQ(test::lcdDigits(reading.meter), (std::array<std::uint8_t, 4>{0, 2, 1, 2}));
    EXPECT_EQ(reading.meter.point, kNoPoint);

    convert(-10, false, "F"); // 14 °F: the minus sign goes out
    EXPECT_DOUBLE_EQ(reading.meter.value, 14);
    EXPECT_FALSE(reading.meter.lit(Symbol::Minus));

    convert(-40, false, "C");
    EXPECT_TRUE(reading.meter.lit(Symbol::Minus));

    convert(1340, true, "C"); // out of the table shows the overload pattern
    EXPECT_EQ(test::lcdDigits(reading.meter),
              (std::array<std::uint8_t, 4>{kDigitBlank, 0, kDigitL, kDigitBlank}));
}

// Both end voltages belong to the table; one ten-thousandth beyond them gives 99999 instead of an
// extrapolated temperature.
TEST_F(Temperature, LookupAtTheTableEnds) {
    EXPECT_EQ(ThermocoupleToCelsius(-6.458), -270);
    EXPECT_EQ(ThermocoupleToCelsius(54.807), 1370);
    EXPECT_EQ(ThermocoupleToCelsius(54.8071), 99999);
    EXPECT_EQ(ThermocoupleToCelsius(-6.4581), 99999);
}

} // namespace
} // namespace zrm
