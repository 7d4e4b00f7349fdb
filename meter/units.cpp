#include "meter/units.h"

#include "base/numbertext.h"
#include "meter/packet.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace zrm {

namespace {

constexpr double kAdapterFactor = 128.0;

void trimInPlace(std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A unit that converts within its quantity: the quantity's letter and the
// power of 1000 of its prefix.
struct ScaledUnit {
    char quantity;
    int thousands;
};

std::optional<ScaledUnit> scaledUnit(std::string_view unit) {
    struct Entry {
        std::string_view text;
        ScaledUnit scaled;
    };
    static constexpr Entry kUnits[] = {
        {"mV", {'V', -1}},  {"V", {'V', 0}},   {"uA", {'A', -2}},  {"mA", {'A', -1}},
        {"A", {'A', 0}},    {"ohm", {'O', 0}}, {"kohm", {'O', 1}}, {"Kohm", {'O', 1}},
        {"Mohm", {'O', 2}}, {"nF", {'F', -3}}, {"uF", {'F', -2}},  {"mHz", {'H', -1}},
        {"Hz", {'H', 0}},   {"kHz", {'H', 1}}, {"KHz", {'H', 1}},  {"MHz", {'H', 2}},
    };
    for (const auto& entry : kUnits)
        if (entry.text == unit)
            return entry.scaled;
    return std::nullopt;
}

// The first step whose bound holds wins; past the last bound, `otherwise`.
struct Step {
    double bound;
    std::int16_t scale;
};
template <std::size_t N>
std::int16_t byMagnitude(double x, const Step (&steps)[N], std::int16_t otherwise) {
    for (const auto& step : steps)
        if (x <= step.bound)
            return step.scale;
    return otherwise;
}

std::int16_t fullScaleFor(const CurrentReading& r) {
    if (r.Reading > 9999) {
        switch (r.DecimalPos) {
        case 2:
            return 4;
        case 1:
            return 40;
        case 0:
            return 400;
        default:
            return 1000;
        }
    }
    const double x = std::fabs(r.Reading);
    const std::string& u = r.ReadingUnit;
    if (u == "mV" || u == "ohm")
        return 400;
    if (u == "V")
        return byMagnitude(x, {{4, 4}, {40, 40}, {400, 400}}, 1000);
    if (u == "uA")
        return byMagnitude(x, {{400, 400}}, 4000);
    if (u == "mA")
        return byMagnitude(x, {{40, 40}}, 400);
    if (u == "A")
        return 10;
    if (u == "kohm" || u == "Kohm")
        return byMagnitude(x, {{4, 4}, {40, 40}, {400, 400}}, r.AnalogFullScale);
    if (u == "Mohm")
        return byMagnitude(x, {{4, 4}}, 40);
    if (u == "nF")
        return byMagnitude(x, {{40, 40}}, 400);
    if (u == "uF")
        return byMagnitude(x, {{4, 4}, {40, 40}}, 100);
    if (u == "mHz")
        return 1000;
    if (u == "Hz" || u == "KHz")
        return byMagnitude(x, {{10, 10}, {100, 100}}, 1000);
    if (u == "MHz")
        return byMagnitude(x, {{10, 10}, {400, 400}}, 1400);
    if (u == "%")
        return 100;
    if (u == "C")
        return byMagnitude(x, {{200, 200}, {400, 400}}, 1400);
    if (u == "F")
        return byMagnitude(x, {{400, 400}, {1000, 1000}}, 2600);
    return r.AnalogFullScale;
}

// Plain decimal numbers only: optional sign, digits with at most one point,
// optional exponent. No blanks, hex, infinities or NaN.
bool isPlainNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == start)
            return false;
    }
    return i == text.size();
}

} // namespace

void ApplyFrequencyAdapter(const Settings& settings, CurrentReading& reading) {
    if (!settings.FreqAdapter || !hasFlag(reading.LcdFlags, LcdBit::Hertz))
        return;
    double& value = reading.Reading;
    std::int32_t& flags = reading.LcdFlags;
    value *= kAdapterFactor;
    if (hasFlag(flags, LcdBit::Milli)) {
        if (value > 1000) {
            value /= 1000;
            flags &= ~lcdFlag(LcdBit::Milli);
        }
    } else if (!hasFlag(flags, LcdBit::Kilo) && !hasFlag(flags, LcdBit::Mega)) {
        if (value > 1000) {
            value /= 1000;
            flags |= lcdFlag(LcdBit::Kilo);
        }
    } else if (hasFlag(flags, LcdBit::Kilo)) {
        if (value > 1000) {
            value /= 1000;
            flags = (flags | lcdFlag(LcdBit::Mega)) & ~lcdFlag(LcdBit::Kilo);
        }
    }
    SetDigitsFromValue(reading, value);
}

bool DeriveUnit(const Settings& s, CurrentReading& r) {
    const std::int16_t previousFullScale = r.AnalogFullScale;
    const std::int32_t flags = r.LcdFlags;

    r.ReadingUnit.clear();
    struct Prefix {
        int bit;
        const char* text;
    };
    for (const Prefix& p :
         {Prefix{LcdBit::Mega, "M"}, Prefix{LcdBit::Milli, "m"}, Prefix{LcdBit::Kilo, "K"},
          Prefix{LcdBit::Nano, "n"}, Prefix{LcdBit::Micro, "u"}})
        if (hasFlag(flags, p.bit))
            r.ReadingUnit = p.text;

    auto install = [&r](const std::string& unit, std::int16_t low, std::int16_t high) {
        r.UnitText = unit;
        r.ActiveLimitLow = low;
        r.ActiveLimitHigh = high;
    };
    struct Unit {
        int bit;
        const char* text;
        const std::string& limitUnit;
        std::int16_t low, high;
    };
    for (const Unit& u : {Unit{LcdBit::Hertz, "Hz", s.LimitUnitHz, s.LimitLowHz, s.LimitHighHz},
                          Unit{LcdBit::Volt, "V", s.LimitUnitV, s.LimitLowV, s.LimitHighV},
                          Unit{LcdBit::Ampere, "A", s.LimitUnitA, s.LimitLowA, s.LimitHighA},
                          Unit{LcdBit::Ohm, "ohm", s.LimitUnitO, s.LimitLowO, s.LimitHighO},
                          Unit{LcdBit::Farad, "F", s.LimitUnitF, s.LimitLowF, s.LimitHighF}}) {
        if (hasFlag(flags, u.bit)) {
            r.ReadingUnit += u.text;
            install(u.limitUnit, u.low, u.high);
        }
    }
    if (hasFlag(flags, LcdBit::Percent)) {
        r.ReadingUnit = "%";
        install("%", s.LimitLowP, s.LimitHighP);
    }
    if (r.ReadingUnit.empty()) {
        r.ReadingUnit = r.TempUnitLetter;
        install(r.TempUnitLetter, s.LimitLowC, s.LimitHighC);
    }

    r.AnalogFullScale = fullScaleFor(r);
    return r.AnalogFullScale != previousFullScale;
}

double ValueInLimitUnit(const CurrentReading& r) {
    const double R = r.Reading;
    if (std::fabs(R) >= 9999)
        return kOverloadValue;
    if (r.ReadingUnit == "%")
        return R;
    if (r.ReadingUnit == "C" || r.ReadingUnit == "F")
        return roundHalfEven(R, 2);
    const auto from = scaledUnit(r.ReadingUnit);
    const auto to = scaledUnit(r.UnitText);
    if (!from || !to || from->quantity != to->quantity)
        return 0.0;
    // Step by step, as a person converting by hand would: each factor of 1000
    // is one multiplication or division.
    double value = R;
    for (int k = from->thousands; k > to->thousands; --k)
        value *= 1000;
    for (int k = from->thousands; k < to->thousands; ++k)
        value /= 1000;
    return value;
}

double needlePercent(double reading, std::int16_t fullScale) {
    if (reading > 9999)
        return 101;
    if (fullScale == 0)
        return 0;
    return std::fabs(reading) / fullScale * 100;
}

double PrefixFactor(std::string& unit) {
    trimInPlace(unit);
    double factor = 1;
    if (contains(unit, "n"))
        factor = 1 / 1000000000.0;
    if (contains(unit, "u"))
        factor = 1 / 1000000.0;
    if (contains(unit, "m") && !contains(unit, "ohm"))
        factor = 1 / 1000.0;
    if (contains(unit, "k") || contains(unit, "K"))
        factor = 1000;
    if (contains(unit, "M"))
        factor = 1000000;
    if (unit == "C")
        factor = 1;
    if (unit == "F")
        factor = 1 / 1.8;
    return factor;
}

bool SameQuantity(const std::string& a, const std::string& b) {
    auto isTemperature = [](const std::string& t) { return t == "C" || t == "F"; };
    if (isTemperature(a) && isTemperature(b))
        return true;
    const std::string_view lastA =
        a.empty() ? std::string_view{} : std::string_view(a).substr(a.size() - 1);
    const std::string_view lastB =
        b.empty() ? std::string_view{} : std::string_view(b).substr(b.size() - 1);
    return lastA == lastB;
}

void RescaleSamples(CurrentReading& reading, Samples& samples, const std::string& newUnit,
                    std::int32_t newLow, std::int32_t newHigh) {
    if (!newUnit.empty() && newUnit != reading.UnitText) {
        std::string from = reading.UnitText;
        std::string to = newUnit;
        const double fromFactor = PrefixFactor(from);
        const double toFactor = PrefixFactor(to);
        for (std::size_t i = 1; i < samples.SampleValues.size(); ++i)
            samples.SampleValues[i] = fromFactor * samples.SampleValues[i] / toFactor;
        samples.SampleScale = fromFactor * samples.SampleScale / toFactor;
        reading.UnitText = newUnit;
    }
    reading.ActiveLimitLow = newLow;
    reading.ActiveLimitHigh = newHigh;
}

double ParseValueText(std::string& text) {
    trimInPlace(text);
    if (contains(text, "0L"))
        return kOverloadText;
    if (!isPlainNumber(text))
        return 0.0;
    // from_chars reads "." whatever the user's locale; it takes no plus sign.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    double value = 0.0;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    return result.ec == std::errc{} && std::isfinite(value) ? value : 0.0;
}

} // namespace zrm
