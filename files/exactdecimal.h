#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// Decimal numbers as texts, converted between units without binary rounding.

// sign × digits × 10^exponent, exactly.
struct Decimal {
    bool negative = false;
    std::string digits; // decimal digits, leading and trailing zeros allowed
    std::int64_t exponent = 0;
};

// A plain decimal number: sign, digits with at most one point (at least one
// digit), an optional exponent; no blanks. Exponents beyond 1000 are refused.
std::optional<Decimal> parseDecimal(std::string_view text);

// What the log reader takes for a number: the plain form, and a value that a
// double holds (no overflow, no underflow to nothing).
std::optional<Decimal> readableNumber(std::string_view text);

// Plain decimal notation, no exponent, no leading or trailing zeros beyond a
// "0" before the point; zero is "0" whatever its sign.
std::string plainDecimalText(Decimal d);

// JSON's number grammar without exponent: -?(0|[1-9][0-9]*)(\.[0-9]+)?
bool isPlainJsonNumber(std::string_view text);

// The unprefixed unit of a log's unit text and the power of ten of its prefix.
struct UnitScale {
    std::string_view baseUnit; // V, A, ohm, F, Hz, %, °C or °F (UTF-8)
    int exponent = 0;
};
std::optional<UnitScale> unitScale(std::string_view unit);

} // namespace zrm
