/*
 * Checks the conversion between colour text and 32-bit colour values in both directions, then
 * reads a set of colours from an ini file, first with the file absent and then with stored values.
 * One IniFile object serves both reads.
 */
#include "base/colorsettings.h"
#include "base/colorvalue.h"
#include "base/inifile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace zrm {
namespace {

TEST(ColorValue, ParsesHexDecimalAndSystemColours) {
    struct {
        const char* text;
        // Negative decimals stand for the same 32 bits read as signed: -2147483633 + 4294967296 =
        // 2147483663, which is 0x8000000F.
        std::optional<ColorValue> value;
    } const cases[] = {
        {"&H808080", 0x808080},
        {" &HFF0000", 0xFF0000},
        {"&h00000000", 0},
        {"&H8000000F", 0x8000000F},
        {"255", 255},
        {"-2147483633", 0x8000000F},
        {"", std::nullopt},
        {"&H", std::nullopt},
        {"blue", std::nullopt},
        {"&HFFFFFFFFF", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseColorText(c.text), c.value) << c.text;
}

TEST(ColorValue, WritesUpperCaseHexWithoutLeadingZeros) {
    EXPECT_EQ(colorText(0), "&H0");
    EXPECT_EQ(colorText(0xC0FFFF), "&HC0FFFF");
    EXPECT_EQ(colorText(0x8000000F), "&H8000000F");
    EXPECT_EQ(colorText(0x00ab0c), "&HAB0C");
}

TEST(ColorSettings, DefaultsAndStoredValuesInKeyOrder) {
    const std::string path = testing::TempDir() + "colors.ini";
    // A file left by an aborted run would hide the defaults.
    std::remove(path.c_str());
    IniFile ini(path, "ZRM");
    ColorSettings defaults = readColorSettings(ini);
    EXPECT_EQ(defaults[ColorSlot::Back], 0x808080u);
    EXPECT_EQ(defaults[ColorSlot::AnalogFore], 0xFF0000u); // its default has a leading blank
    EXPECT_EQ(defaults[ColorSlot::GridBack], 0x80000005u);
    EXPECT_EQ(defaults.timeBackText, "&HC0FFC0");

    // The temporary stream closes, and so flushes, at the end of this statement. The same ini
    // object must then see the new content, so the file may not be remembered as missing.
    std::ofstream(path) << "[ZRM]\nBackColor=&H123456\nTimeBColor=&H8000000F\nGraphFColor=junk\n";
    ColorSettings stored = readColorSettings(ini);
    EXPECT_EQ(stored[ColorSlot::Back], 0x123456u);
    EXPECT_EQ(stored[ColorSlot::TimeBack], 0x8000000Fu);
    EXPECT_EQ(stored.timeBackText, "&H8000000F");
    EXPECT_EQ(stored[ColorSlot::GraphFore], 0xFFFFu); // not a number: the default
    std::remove(path.c_str());
}

} // namespace
} // namespace zrm
