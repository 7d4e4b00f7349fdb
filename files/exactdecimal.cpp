/*
 * Reads decimal texts into digits and a power of ten, and writes them back without passing through
 * binary floating point. A unit conversion is therefore just an addition: a caller adds the
 * exponent from unitScale to the one from parseDecimal and prints the sum with plainDecimalText.
 * readableNumber puts a range check on top of parseDecimal, and a double is used there for that
 * check alone, never for the result.
 */
#include "files/exactdecimal.h"

#include <charconv>
#include <cmath>

namespace zrm {

namespace {

// Values beyond this power of ten are no readings; it also bounds the length
// of a plain text written from an exponent.
constexpr std::int64_t kMaxExponent = 1000;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// The point is not stored: digits from both sides are joined and each fraction digit lowers the
// exponent by one. "12.50e3" becomes digits "1250" with exponent -2 + 3 = 1, which is 12500.
std::optional<Decimal> parseDecimal(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        d.negative = text[i++] == '-';
    const auto digitsFrom = [&](std::size_t start) {
        while (i < text.size() && isDigit(text[i]))
            ++i;
        d.digits.append(text, start, i - start);
        return static_cast<std::int64_t>(i - start);
    };
    digitsFrom(i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        d.exponent -= digitsFrom(i);
    }
    if (d.digits.empty())
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        const std::size_t start = i;
        std::int64_t e = 0;
        // The value sticks at 1001, so a long run of digits cannot overflow and is still refused
        // below, while leading zeros as in "e0005" do no harm.
        for (; i < text.size() && isDigit(text[i]); ++i)
            e = std::min<std::int64_t>(e * 10 + (text[i] - '0'), kMaxExponent + 1);
        if (i == start || e > kMaxExponent)
            return std::nullopt;
        d.exponent += negativeExponent ? -e : e;
    }
    if (i != text.size())
        return std::nullopt;
    return d;
}

std::string plainDecimalText(Decimal d) {
    const auto first = d.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return "0";
    d.digits.erase(0, first);
    // The first digit is not zero here, so the loop ends before the string is empty.
    while (d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    std::string text = d.negative ? "-" : "";
    const auto count = static_cast<std::int64_t>(d.digits.size());
    // With digits "125", exponent -1 gives before = 2 and "12.5"; exponent -5 gives before = -2
    // and "0.00125".
    const std::int64_t before = count + d.exponent; // digits before the point
    if (d.exponent >= 0) {
        text += d.digits;
        text.append(static_cast<std::size_t>(d.exponent), '0');
    } else if (before > 0) {
        text.append(d.digits, 0, static_cast<std::size_t>(before));
        text += '.';
        text.append(d.digits, static_cast<std::size_t>(before));
    } else {
        text += "0.";
        text.append(static_cast<std::size_t>(-before), '0');
        text += d.digits;
    }
    return text;
}

bool isPlainJsonNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    // "0" and "0.5" pass; "007", ".5" and "+5" do not.
    if (i == start || (text[start] == '0' && i - start > 1))
        return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == fraction)
            return false;
    }
    return i == text.size();
}

std::optional<UnitScale> unitScale(std::string_view unit) {
    if (unit == "%")
        return UnitScale{"%", 0};
    if (unit == "C")
        return UnitScale{"\u00B0C", 0};
    // A lone F is a temperature, so this must come before the loop, where "uF" is matched as a
    // capacitance with exponent -6.
    if (unit == "F")
        return UnitScale{"\u00B0F", 0};
    for (std::string_view base : {"Hz", "ohm", "V", "A", "F"}) {
        if (!unit.ends_with(base))
            continue;
        const std::string_view prefix = unit.substr(0, unit.size() - base.size());
        if (prefix.empty())
            return UnitScale{base, 0};
        if (prefix.size() != 1)
            return std::nullopt;
        // Case matters for M and m, which lie nine powers of ten apart. The returned base unit
        // points at a literal, so it outlives the caller's text.
        switch (prefix.front()) {
        case 'M':
            return UnitScale{base, 6};
        case 'K':
        case 'k':
            return UnitScale{base, 3};
        case 'm':
            return UnitScale{base, -3};
        case 'u':
            return UnitScale{base, -6};
        case 'n':
            return UnitScale{base, -9};
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Decimal> readableNumber(std::string_view text) {
    auto d = parseDecimal(text);
    if (!d)
        return std::nullopt;
    // Well inside a double's range: a double holds it without asking it.
    const auto significant = d->digits.find_first_not_of('0');
    if (significant == std::string::npos)
        return d;
    // The power of ten of the first nonzero digit: "001.25" has digits "00125" and exponent -2, so
    // 5 - 2 - 1 - 2 = 0.
    const std::int64_t leading =
        static_cast<std::int64_t>(d->digits.size() - significant) - 1 + d->exponent;
    if (leading >= -300 && leading <= 300)
        return d;
    // from_chars accepts no plus sign, though parseDecimal does.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    double value = 0.0;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return d;
}

} // namespace zrm
