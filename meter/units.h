#pragma once

#include "meter/meterstate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// LastValue of a reading whose magnitude is 9999 or more.
inline constexpr double kOverloadValue = 9999999999999.0;
// ParseValueText of a log value text holding "0L".
inline constexpr double kOverloadText = 99999999999999.0;

// With the divide-by-128 frequency adapter fitted, a frequency reading is
// multiplied back by 128 and moved up one prefix when it passes 1000; the
// display follows.
void ApplyFrequencyAdapter(const Settings& settings, CurrentReading& reading);

// Sets ReadingUnit, UnitText and the active limits from the reading's prefix,
// unit and quantity, and AnalogFullScale from the meter's range, or where the
// meter does not tell it, from the classic ranges of the unit. Returns true
// when AnalogFullScale changed, so the analog meter must redraw its scale.
// (The graph frame follows every accepted reading.)
bool DeriveUnit(const Settings& settings, CurrentReading& reading);

// Reading expressed in UnitText; 0 for a pair of units that do not convert.
double ValueInLimitUnit(const CurrentReading& reading);

// Needle position in per cent of the full scale; 101 for over range.
double needlePercent(double reading, std::int16_t fullScale);

// Size of the unit's prefix relative to the bare unit (1/1000 for "mV", 1000000
// for "Mohm"); the temperature letter "F" gives the size of a Fahrenheit degree
// in Celsius degrees. Trims the caller's text.
double PrefixFactor(std::string& unit);

// Whether two unit texts measure the same quantity: both temperature letters,
// or the same last character ("mV" and "V", "kohm" and "Mohm").
bool SameQuantity(const std::string& a, const std::string& b);

// Converts every buffered sample (used or not) from UnitText into newUnit and
// installs newUnit with its limits; SampleScale takes the same factor. An
// empty newUnit, or UnitText itself, only installs the limits.
void RescaleSamples(CurrentReading& reading, Samples& samples, const std::string& newUnit,
                    std::int32_t newLow, std::int32_t newHigh);

// The value of a log file's value text: kOverloadText when it holds "0L", the
// number for a plain decimal number (sign, digits, one point, exponent), none
// for anything else. Trims the caller's text.
std::optional<double> ParseValueText(std::string& text);

// The unit texts of a temperature reading: the letters "C" and "F".
constexpr bool isTemperatureUnit(std::string_view unit) {
    return unit == "C" || unit == "F";
}

} // namespace zrm
