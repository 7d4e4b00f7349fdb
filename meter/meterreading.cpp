#include "meter/meterreading.h"

#include "base/numbertext.h"

#include <cmath>

namespace zrm {

namespace {

constexpr double kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Whether a distance from a whole number is below half a unit in the 15th
// significant digit of a number with intDigits digits before its point (0 for
// a number below 1), so that written with 15 significant digits it is whole.
bool roundsToWhole(double distance, int intDigits) {
    static constexpr double kHalfUnit[] = {5e-16, 5e-15, 5e-14, 5e-13, 5e-12, 5e-11};
    static constexpr long double kHalfUnitExact[] = {5e-16L, 5e-15L, 5e-14L,
                                                     5e-13L, 5e-12L, 5e-11L};
    const auto k = static_cast<std::size_t>(intDigits);
    return distance < kHalfUnit[k] ||
           (distance == kHalfUnit[k] && static_cast<long double>(distance) < kHalfUnitExact[k]);
}

// Where the display places the point of a magnitude's plain decimal text (15
// significant digits, no trailing fraction when whole): after as many digits
// as the number has before its point, none for a whole number or one that
// fills every digit. Worked out from the number itself, as formatting it
// would cost most of a packet pass.
std::uint8_t pointPosition(double magnitude, int digits) {
    if (!(magnitude < kPowersOfTen[digits - 1]))
        return kNoPoint;
    if (magnitude < 1)
        return roundsToWhole(1 - magnitude, 0) ? kNoPoint : 1;
    int intDigits = 1;
    while (!(magnitude < kPowersOfTen[intDigits]))
        ++intDigits;
    if (roundsToWhole(std::fabs(magnitude - std::nearbyint(magnitude)), intDigits))
        return kNoPoint;
    return static_cast<std::uint8_t>(intDigits);
}

void showOverload(MeterReading& r) {
    r.point = kNoPoint;
    r.digits.fill(kDigitBlank);
    r.digits[1] = 0;
    r.digits[2] = kDigitL;
}

} // namespace

std::string prefixOfSymbols(std::uint32_t symbols) {
    if (symbols & symbolBit(Symbol::Micro))
        return "u";
    if (symbols & symbolBit(Symbol::Nano))
        return "n";
    if (symbols & symbolBit(Symbol::Kilo))
        return "k";
    if (symbols & symbolBit(Symbol::Milli))
        return "m";
    if (symbols & symbolBit(Symbol::Mega))
        return "M";
    return {};
}

std::string MeterReading::valueText() const {
    std::string text;
    for (std::size_t i = 0; i < digitCount; ++i)
        if (digits[i] > 9 && digits[i] != kDigitBlank)
            return "0L";
    if (lit(Symbol::Minus))
        text += '-';
    const std::size_t start = text.size();
    for (std::size_t i = 0; i < digitCount; ++i) {
        if (point != kNoPoint && i == point)
            text += '.';
        if (digits[i] == kDigitBlank)
            continue;
        // Leading zeros go, up to the digit before the point.
        const bool beforeLastWhole = point == kNoPoint ? i + 1 < digitCount : i + 1 < point;
        if (digits[i] == 0 && text.size() == start && beforeLastWhole)
            continue;
        text += static_cast<char>('0' + digits[i]);
    }
    if (text.size() == start)
        text += '0';
    return text;
}

void setDisplayFromValue(MeterReading& r, double value) {
    const int n = r.digitCount;
    if (n < 3 || n > static_cast<int>(kMaxDisplayDigits))
        return;
    // Not a number has no display; showing it as overload keeps every later
    // step on its overload path instead of doing arithmetic on NaN.
    if (std::isnan(value)) {
        showOverload(r);
        return;
    }
    const double magnitude = std::fabs(value);
    std::uint8_t point = pointPosition(magnitude, n);
    if (value == 0.0)
        point = 1;
    const auto scaledWhole = [magnitude, n](std::uint8_t at) {
        const double t = at == kNoPoint ? magnitude : magnitude * kPowersOfTen[n - at];
        return roundHalfEven(t, 0);
    };
    const double limit = kPowersOfTen[n];
    double whole = scaledWhole(point);
    // Rounding can carry into one digit more (9.9996 at three decimals is
    // 10000 thousandths). The value still fits with one decimal fewer, so the
    // point moves right rather than the display showing an overload.
    while (!(whole < limit) && point != kNoPoint) {
        point = point == n - 1 ? kNoPoint : static_cast<std::uint8_t>(point + 1);
        whole = scaledWhole(point);
    }
    // A first digit of ten or more cannot be shown; this also keeps infinity
    // and huge values away from the integer conversion below.
    if (!(whole < limit)) {
        showOverload(r);
        return;
    }
    r.point = point;
    auto rest = static_cast<long long>(whole);
    for (int i = n - 1; i >= 0; --i) {
        r.digits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rest % 10);
        rest /= 10;
    }
}

} // namespace zrm
