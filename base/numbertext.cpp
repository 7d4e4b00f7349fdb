#include "base/numbertext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace zrm {

std::string plainNumber(double value) {
    if (!std::isfinite(value) || value == 0.0)
        return "0";
    char buf[64];
    // 15 significant digits: one before the point and 14 after it.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits += c;
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    const int intDigits = exponent + 1; // digits before the point
    if (intDigits <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-intDigits), '0');
        out += digits;
    } else if (static_cast<std::size_t>(intDigits) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(intDigits) - digits.size(), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(intDigits));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(intDigits));
    }
    return out;
}

std::string numberText(double value) {
    return (value < 0 ? "-" : " ") + plainNumber(std::fabs(value));
}

double roundHalfEven(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    // The decimals in use are few; a table spares the packet pass a pow call.
    static constexpr double kScales[] = {1, 10, 100, 1000, 10000, 100000};
    const double scale = decimals >= 0 && decimals < static_cast<int>(std::size(kScales))
                             ? kScales[decimals]
                             : std::pow(10.0, decimals);
    const double scaled = value * scale;
    const double lower = std::floor(scaled);
    const double fraction = scaled - lower;
    // Binary noise of a few units in the last place must not decide a half.
    const double magnitude = std::fabs(scaled);
    const double tolerance = 1e-9 * (magnitude > 1.0 ? magnitude : 1.0);
    double whole;
    if (std::fabs(fraction - 0.5) <= tolerance) {
        const double half = lower * 0.5;
        whole = std::floor(half) == half ? lower : lower + 1.0;
    } else {
        // Not a half, so the rounding direction of ties does not matter.
        whole = std::nearbyint(scaled);
    }
    return whole / scale;
}

std::string formatMinMax(double value) {
    // Beyond 15 digits before the point there are no decimals left to round,
    // and scaling such a value could overflow.
    if (std::isfinite(value) && std::fabs(value) < 1e15)
        value = roundHalfEven(value, 4);
    if (value == 0.0)
        value = 0.0; // a negative zero shows without its sign
    std::string text = plainNumber(value);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

} // namespace zrm
