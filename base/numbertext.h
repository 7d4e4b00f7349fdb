#pragma once

#include <string>

namespace zrm {

// The number in plain decimal notation: at most 15 significant digits, no
// exponent, "." as separator whatever the locale, no trailing zeros, "-" for a
// negative value and a "0" before the point below 1 ("12.34", "-0.5",
// "99999999999999"). Non-finite values give "0".
std::string plainNumber(double value);

// The number text of the log files and lists: one blank when the value is not
// negative, a minus sign otherwise, then the magnitude as plainNumber writes it.
std::string numberText(double value);

// Rounds to the given number of decimals with halves going to the even
// neighbour. A value whose decimal form sits on a half (25.575 at two decimals)
// counts as a half even where binary floating point lands a hair beside it.
double roundHalfEven(double value, int decimals);

// The "0.0###" form of the status bar panels: at least one digit before and one
// after the point, at most four decimals, rounded half to even ("5.0",
// "1.2346", "-0.5"). A value that rounds to zero has no minus sign.
std::string formatMinMax(double value);

} // namespace zrm
