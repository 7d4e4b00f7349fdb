/*
 * Checks how doubles become decimal text without an exponent, with and without the leading blank
 * of non-negative numbers, and how halves are rounded at a given number of decimals.
 */
#include "base/numbertext.h"

#include <gtest/gtest.h>

#include <clocale>

namespace zrm {
namespace {

struct PlainCase {
    double value;
    const char* text;
};

TEST(NumberText, PlainDecimalWithoutExponent) {
    const PlainCase cases[] = {
        {0.0, "0"},
        {12.34, "12.34"},
        {-0.5, "-0.5"},
        {0.001, "0.001"},
        {0.000012, "0.000012"},
        {9999999999999.0, "9999999999999"},
        {99999999999999.0, "99999999999999"},
        {1e20, "100000000000000000000"},
        {0.1 + 0.2, "0.3"}, // binary noise beyond 15 digits is dropped
        {2558.72 / 1000, "2.55872"},
        {123456789.123456789, "123456789.123457"},
        {-1234.5, "-1234.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainNumber(c.value), c.text) << c.value;
}

TEST(NumberText, LogNumberTextCarriesBlankOrMinus) {
    EXPECT_EQ(numberText(12.5), " 12.5");
    EXPECT_EQ(numberText(0.0), " 0");
    // Negative zero compares equal to zero, so it takes the blank and not a minus.
    EXPECT_EQ(numberText(-0.0), " 0");
    EXPECT_EQ(numberText(-0.25), "-0.25");
}

TEST(NumberText, IgnoresTheUserLocale) {
    // The German locale has a decimal comma, which would give 3,25.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "C.UTF-8"))
        GTEST_SKIP() << "no locale to switch to";
    EXPECT_EQ(plainNumber(3.25), "3.25");
    // The locale belongs to the whole process, so later tests need it set back.
    std::setlocale(LC_ALL, "C");
}

TEST(NumberText, RoundsHalvesToEven) {
    struct {
        double value;
        int decimals;
        // 25.575 and 25.565 both count as decimal halves: one goes up to 25.58, the other down to
        // 25.56, so the last digit is even.
        double expected;
    } const cases[] = {
        {2.5, 0, 2.0},
        {3.5, 0, 4.0},
        {-2.5, 0, -2.0},
        {1234.5, 0, 1234.0},
        {25.575, 2, 25.58},
        {25.565, 2, 25.56},
        {97.88000000000001, 2, 97.88},
        {-54.4774, 2, -54.48},
        {0.125, 2, 0.12},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundHalfEven(c.value, c.decimals), c.expected)
            << c.value << " at " << c.decimals;
}

} // namespace
} // namespace zrm
