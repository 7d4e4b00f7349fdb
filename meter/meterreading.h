#pragma once

#include "base/quantities.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zrm {

// What a meter's display may light besides its digits and points, whatever
// the family: units, prefixes, annunciators, AC and DC, the minus sign.
enum class Symbol : std::uint8_t {
    Hertz,
    Volt,
    Ampere,
    Ohm,
    Farad,
    Percent,
    Mega,
    Kilo,
    Milli,
    Micro,
    Nano,
    Auto,
    Hold,
    Relative,
    Min,
    Max,
    LowBattery,
    Diode,
    Continuity,
    Remote, // the display's sign that its data output is on
    Ac,
    Dc,
    Minus,
};
inline constexpr std::size_t kSymbolCount = 23;

constexpr std::uint32_t symbolBit(Symbol symbol) {
    return std::uint32_t{1} << static_cast<int>(symbol);
}

// The symbols that name a unit or a prefix; a display with none of them lit
// shows a bare number of degrees.
constexpr std::uint32_t kUnitAndPrefixSymbols =
    symbolBit(Symbol::Hertz) | symbolBit(Symbol::Volt) | symbolBit(Symbol::Ampere) |
    symbolBit(Symbol::Ohm) | symbolBit(Symbol::Farad) | symbolBit(Symbol::Percent) |
    symbolBit(Symbol::Mega) | symbolBit(Symbol::Kilo) | symbolBit(Symbol::Milli) |
    symbolBit(Symbol::Micro) | symbolBit(Symbol::Nano);

// Display digit codes besides 0 to 9.
inline constexpr std::uint8_t kDigitL = 10;
inline constexpr std::uint8_t kDigitBlank = 12;
inline constexpr std::uint8_t kNoDigit = 255;
inline constexpr std::uint8_t kNoPoint = 255;
// The value of a reading whose display shows an overload.
inline constexpr double kOverloadReading = 99999.0;

inline constexpr std::size_t kMaxDisplayDigits = 6;

// One reading as a meter family's decoder gives it: what every later step
// (units, statistics, recorder, views) works with, whatever the family. The
// units pass converts value, prefix and display in place where the settings
// ask (the thermocouple table, Fahrenheit, the frequency adapter).
struct MeterReading {
    // As displayed, in prefix and unit; kOverloadReading for an overload.
    double value = 0.0;
    std::string prefix; // "", "n", "u", "m", "k" or "M"
    // The lit units in the order Hz, V, A, ohm, F, or "%" alone; empty for a
    // bare number of degrees, whose letter the settings choose.
    std::string unit;
    // Temperature for a bare number of degrees; none when no quantity is lit.
    std::optional<Quantity> quantity;
    bool overload = false;
    bool ac = false;
    bool dc = false;
    // The display: digit codes left to right, the point after `point` digits
    // (kNoPoint: none), and the lit symbols as symbolBit values.
    std::array<std::uint8_t, kMaxDisplayDigits> digits{};
    std::uint8_t digitCount = 0;
    std::uint8_t point = kNoPoint;
    std::uint32_t symbols = 0;
    // The meter's range: the full scale in prefix and unit and the display's
    // count (4000 for 3 3/4 digits); 0 when the family does not tell.
    double range = 0.0;
    std::int32_t count = 0;

    bool lit(Symbol symbol) const { return (symbols & symbolBit(symbol)) != 0; }
    void light(Symbol symbol, bool on) {
        symbols = on ? symbols | symbolBit(symbol) : symbols & ~symbolBit(symbol);
    }
    // The displayed value as exact decimal text: "-2.25", "0.000", "0L" for
    // an overload.
    std::string valueText() const;
};

// The prefix a display lights: the first of µ, n, k, m and M that is lit.
std::string prefixOfSymbols(std::uint32_t symbols);

// Sets the digits (as many as the display has) and the point so that the
// display shows |value|; the minus sign is left alone. When rounding
// carries into one digit more (9.9996) the point moves one place right
// (10.00). Too large for the digits, or NaN: blank, 0, L, blank (and blanks
// beyond) with no point.
void setDisplayFromValue(MeterReading& reading, double value);

} // namespace zrm
