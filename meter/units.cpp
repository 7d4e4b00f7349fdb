#include "meter/units.h"

#include "base/numbertext.h"
#include "base/quantities.h"
#include "meter/packet.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zrm {

namespace {

constexpr double kAdapterFactor = 128.0;
const std::string kPercentUnit = "%";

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

// The unit texts the arithmetic knows, as codes: each text is read once and
// the rules below compare codes. A bare "F" is one code, whether it is the
// Fahrenheit letter or farads without a prefix, as the rules read the text.
enum class UnitCode : std::uint8_t {
    Other,
    mV,
    V,
    uA,
    mA,
    A,
    ohm,
    kohm,
    Mohm,
    nF,
    uF,
    mHz,
    Hz,
    kHz,
    KHz,
    MHz,
    Percent,
    C,
    F,
};

// Up to four characters and the length packed into one number, so that a
// unit text is recognised by one switch.
constexpr std::uint64_t packed(std::string_view t) {
    std::uint64_t key = t.size();
    for (char c : t)
        key = key << 8 | static_cast<unsigned char>(c);
    return key;
}

UnitCode unitCode(std::string_view t) {
    if (t.size() > 4)
        return UnitCode::Other;
    switch (packed(t)) {
    case packed("mV"):
        return UnitCode::mV;
    case packed("V"):
        return UnitCode::V;
    case packed("uA"):
        return UnitCode::uA;
    case packed("mA"):
        return UnitCode::mA;
    case packed("A"):
        return UnitCode::A;
    case packed("ohm"):
        return UnitCode::ohm;
    case packed("kohm"):
    case packed("Kohm"):
        return UnitCode::kohm;
    case packed("Mohm"):
        return UnitCode::Mohm;
    case packed("nF"):
        return UnitCode::nF;
    case packed("uF"):
        return UnitCode::uF;
    case packed("mHz"):
        return UnitCode::mHz;
    case packed("Hz"):
        return UnitCode::Hz;
    case packed("kHz"):
        return UnitCode::kHz;
    case packed("KHz"):
        return UnitCode::KHz;
    case packed("MHz"):
        return UnitCode::MHz;
    case packed("%"):
        return UnitCode::Percent;
    case packed("C"):
        return UnitCode::C;
    case packed("F"):
        return UnitCode::F;
    default:
        return UnitCode::Other;
    }
}

// A unit that converts within its quantity: the quantity's letter and the
// power of 1000 of its prefix; quantity 0 for one that does not convert.
struct ScaledUnit {
    char quantity;
    int thousands;
};

ScaledUnit scaledUnit(UnitCode unit) {
    switch (unit) {
    case UnitCode::mV:
        return {'V', -1};
    case UnitCode::V:
        return {'V', 0};
    case UnitCode::uA:
        return {'A', -2};
    case UnitCode::mA:
        return {'A', -1};
    case UnitCode::A:
        return {'A', 0};
    case UnitCode::ohm:
        return {'O', 0};
    case UnitCode::kohm:
        return {'O', 1};
    case UnitCode::Mohm:
        return {'O', 2};
    case UnitCode::nF:
        return {'F', -3};
    case UnitCode::uF:
        return {'F', -2};
    case UnitCode::mHz:
        return {'H', -1};
    case UnitCode::Hz:
        return {'H', 0};
    case UnitCode::kHz:
    case UnitCode::KHz:
        return {'H', 1};
    case UnitCode::MHz:
        return {'H', 2};
    default:
        return {0, 0};
    }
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
    switch (unitCode(r.ReadingUnit)) {
    case UnitCode::mV:
    case UnitCode::ohm:
        return 400;
    case UnitCode::V:
        return byMagnitude(x, {{4, 4}, {40, 40}, {400, 400}}, 1000);
    case UnitCode::uA:
        return byMagnitude(x, {{400, 400}}, 4000);
    case UnitCode::mA:
        return byMagnitude(x, {{40, 40}}, 400);
    case UnitCode::A:
        return 10;
    case UnitCode::kohm:
        return byMagnitude(x, {{4, 4}, {40, 40}, {400, 400}}, r.AnalogFullScale);
    case UnitCode::Mohm:
        return byMagnitude(x, {{4, 4}}, 40);
    case UnitCode::nF:
        return byMagnitude(x, {{40, 40}}, 400);
    case UnitCode::uF:
        return byMagnitude(x, {{4, 4}, {40, 40}}, 100);
    case UnitCode::mHz:
        return 1000;
    case UnitCode::Hz:
    case UnitCode::KHz:
        return byMagnitude(x, {{10, 10}, {100, 100}}, 1000);
    case UnitCode::MHz:
        return byMagnitude(x, {{10, 10}, {400, 400}}, 1400);
    case UnitCode::Percent:
        return 100;
    case UnitCode::C:
        return byMagnitude(x, {{200, 200}, {400, 400}}, 1400);
    case UnitCode::F:
        return byMagnitude(x, {{400, 400}, {1000, 1000}}, 2600);
    default:
        return r.AnalogFullScale;
    }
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

    // Built in place and assigned once: the prefix (the last of M, m, K, n, u
    // that is lit), then every lit unit in the order Hz, V, A, ohm, F.
    char text[16];
    std::size_t length = 0;
    const auto put = [&text, &length](std::string_view part) {
        part.copy(text + length, part.size());
        length += part.size();
    };
    if (hasFlag(flags, LcdBit::Micro))
        put("u");
    else if (hasFlag(flags, LcdBit::Nano))
        put("n");
    else if (hasFlag(flags, LcdBit::Kilo))
        put("K");
    else if (hasFlag(flags, LcdBit::Milli))
        put("m");
    else if (hasFlag(flags, LcdBit::Mega))
        put("M");

    auto install = [&r](const std::string& unit, std::int16_t low, std::int16_t high) {
        r.UnitText = unit;
        r.ActiveLimitLow = low;
        r.ActiveLimitHigh = high;
    };
    const auto installLimits = [&](Quantity quantity, const std::string& unit) {
        const QuantityInfo& q = quantityInfo(quantity);
        install(unit, s.*q.low, s.*q.high);
    };
    struct Unit {
        int bit;
        std::string_view text;
        Quantity quantity;
    };
    for (const Unit& u :
         {Unit{LcdBit::Hertz, "Hz", Quantity::Frequency},
          Unit{LcdBit::Volt, "V", Quantity::Voltage}, Unit{LcdBit::Ampere, "A", Quantity::Current},
          Unit{LcdBit::Ohm, "ohm", Quantity::Resistance},
          Unit{LcdBit::Farad, "F", Quantity::Capacitance}}) {
        if (hasFlag(flags, u.bit)) {
            put(u.text);
            installLimits(u.quantity, s.*quantityInfo(u.quantity).limitUnit);
        }
    }
    if (hasFlag(flags, LcdBit::Percent)) {
        length = 0;
        put("%");
        installLimits(Quantity::Duty, kPercentUnit);
    }
    if (length == 0) {
        r.ReadingUnit = r.TempUnitLetter;
        installLimits(Quantity::Temperature, r.TempUnitLetter);
    } else {
        r.ReadingUnit.assign(text, length);
    }

    r.AnalogFullScale = fullScaleFor(r);
    return r.AnalogFullScale != previousFullScale;
}

double ValueInLimitUnit(const CurrentReading& r) {
    const double R = r.Reading;
    if (std::fabs(R) >= 9999)
        return kOverloadValue;
    const UnitCode reading = unitCode(r.ReadingUnit);
    if (reading == UnitCode::Percent)
        return R;
    if (reading == UnitCode::C || reading == UnitCode::F)
        return roundHalfEven(R, 2);
    const ScaledUnit from = scaledUnit(reading);
    const ScaledUnit to = scaledUnit(unitCode(r.UnitText));
    if (from.quantity == 0 || from.quantity != to.quantity)
        return 0.0;
    // Step by step, as a person converting by hand would: each factor of 1000
    // is one multiplication or division.
    double value = R;
    for (int k = from.thousands; k > to.thousands; --k)
        value *= 1000;
    for (int k = from.thousands; k < to.thousands; ++k)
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
    if (isTemperatureUnit(a) && isTemperatureUnit(b))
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

std::optional<double> ParseValueText(std::string& text) {
    trimInPlace(text);
    if (contains(text, "0L"))
        return kOverloadText;
    if (!isPlainNumber(text))
        return std::nullopt;
    // from_chars reads "." whatever the user's locale; it takes no plus sign.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    double value = 0.0;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    if (result.ec != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace zrm
