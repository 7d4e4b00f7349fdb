/*
 * Turns a meter reading into the unit texts, limits, full scale and values used for display and
 * recording, and moves stored figures from one unit to another. ApplyFrequencyAdapter has to come
 * before DeriveUnit, because it can change the prefix from which ReadingUnit is built. DeriveUnit
 * then sets the ReadingUnit and UnitText between which ValueInLimitUnit converts. Unit texts are
 * read in two ways: unitCode matches whole known texts, while PrefixFactor and SameQuantity mostly
 * look at single characters, so a new unit has to be checked against both.
 */
#include "meter/units.h"

#include "base/numbertext.h"
#include "base/quantities.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace zrm {

namespace {

constexpr double kAdapterFactor = 128.0;
const std::string kPercentUnit = "%";

// Removes blanks and tabs at both ends in the caller's own string; a text of nothing else becomes
// empty.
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
    // No known text is longer than four characters. The check also keeps long texts from shifting
    // the length, and then their first characters, out of the 64-bit key.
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

// Units convert into each other only when their letters agree, so the letter just has to differ
// between quantities: 'O' stands for ohm and 'H' for hertz. A unit sent to the default here makes
// ValueInLimitUnit return 0.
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

// The classic ranges by unit and magnitude, for a meter that does not tell
// its range. An overload's full scale follows the display's point: 4 for
// d.ddd, 40 for dd.dd, 400 for ddd.d, 1000 without a point.
std::int16_t fullScaleFor(const CurrentReading& r) {
    const MeterReading& m = r.meter;
    if (m.value > 9999) {
        // kNoPoint is tested by name as well as by range, so the result does not depend on which
        // value stands for a missing point.
        if (m.point == kNoPoint || m.point < 1 || m.point > 3)
            return 1000;
        return static_cast<std::int16_t>(m.point == 1 ? 4 : m.point == 2 ? 40 : 400);
    }
    const double x = std::fabs(m.value);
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
        // Above 400 the full scale already in use is kept. This works because DeriveUnit has not
        // yet overwritten AnalogFullScale when it calls this function; the default case relies on
        // the same order.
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
    // A second point ends the loop like any other foreign character, and the final length check
    // then rejects the text.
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

// Scales the value first and then moves it up by at most one prefix per call: 10 Hz becomes 1280,
// which is shown as 1.28 with the kilo symbol lit. A value of exactly 1000 keeps its prefix, and a
// reading already in mega is only multiplied.
void ApplyFrequencyAdapter(const Settings& settings, CurrentReading& reading) {
    MeterReading& m = reading.meter;
    if (!settings.FreqAdapter || !m.lit(Symbol::Hertz))
        return;
    double& value = m.value;
    value *= kAdapterFactor;
    // The branches exclude each other, so a value just moved from milli to the bare unit is not
    // moved on to kilo: 500 mHz becomes 64000 and then 64 Hz.
    if (m.lit(Symbol::Milli)) {
        if (value > 1000) {
            value /= 1000;
            m.light(Symbol::Milli, false);
        }
    } else if (!m.lit(Symbol::Kilo) && !m.lit(Symbol::Mega)) {
        if (value > 1000) {
            value /= 1000;
            m.light(Symbol::Kilo, true);
        }
    } else if (m.lit(Symbol::Kilo)) {
        if (value > 1000) {
            value /= 1000;
            m.light(Symbol::Kilo, false);
            m.light(Symbol::Mega, true);
        }
    }
    // The prefix text must follow the symbols changed above, since DeriveUnit reads the text and
    // not the symbols. A reading in per cent keeps the prefix text it has.
    if (m.unit != kPercentUnit)
        m.prefix = prefixOfSymbols(m.symbols);
    // Comes last, so the digits are made from the value after both the multiplication and the
    // prefix step.
    setDisplayFromValue(m, value);
}

// Works in a fixed order: ReadingUnit first, since fullScaleFor chooses the classic range by it,
// and the old full scale is saved before anything is written, for the comparison at the end.
bool DeriveUnit(const Settings& s, CurrentReading& r) {
    const std::int16_t previousFullScale = r.AnalogFullScale;
    const MeterReading& m = r.meter;

    auto install = [&r](const std::string& unit, std::int16_t low, std::int16_t high) {
        r.UnitText = unit;
        r.ActiveLimitLow = low;
        r.ActiveLimitHigh = high;
    };
    const auto installLimits = [&](Quantity quantity, const std::string& unit) {
        const QuantitySettings& own = s.of(quantity);
        install(unit, own.LimitLow, own.LimitHigh);
    };
    // Both texts must be empty for the reading to take the temperature letter; otherwise its own
    // prefix and unit are used, even if its quantity is Temperature.
    if (m.quantity == Quantity::Temperature && m.unit.empty() && m.prefix.empty()) {
        r.ReadingUnit = r.TempUnitLetter;
        installLimits(Quantity::Temperature, r.TempUnitLetter);
    } else {
        // The program writes the kilo prefix as a capital K ("Kohm", "KHz").
        r.ReadingUnit = m.prefix == "k" ? "K" : m.prefix;
        r.ReadingUnit += m.unit;
        // Duty is pinned to "%" whatever its settings hold as LimitUnit. A reading without a
        // quantity leaves UnitText and the active limits as they were.
        if (m.quantity == Quantity::Duty)
            installLimits(Quantity::Duty, kPercentUnit);
        else if (m.quantity)
            installLimits(*m.quantity, s.of(*m.quantity).LimitUnit);
    }

    // The bounds make the cast to 16 bits valid and send a NaN, zero or negative range to the
    // classic ranges. Rounding up keeps a range below 1 from becoming a full scale of 0: 0.4 gives
    // 1.
    r.AnalogFullScale = m.range > 0 && m.range <= 32767
                            ? static_cast<std::int16_t>(std::ceil(m.range))
                            : fullScaleFor(r);
    return r.AnalogFullScale != previousFullScale;
}

double ValueInLimitUnit(const CurrentReading& r) {
    const double R = r.meter.value;
    // The sign is dropped here: -9999 gives the same positive marker as 9999.
    if (std::fabs(R) >= 9999)
        return kOverloadValue;
    const UnitCode reading = unitCode(r.ReadingUnit);
    if (reading == UnitCode::Percent)
        return R;
    // No conversion is needed for a temperature, because DeriveUnit puts the same letter into
    // ReadingUnit and UnitText.
    if (reading == UnitCode::C || reading == UnitCode::F)
        return roundHalfEven(R, 2);
    const ScaledUnit from = scaledUnit(reading);
    const ScaledUnit to = scaledUnit(unitCode(r.UnitText));
    // The first test is needed as well: two unknown units both have quantity 0 and would otherwise
    // pass as equal.
    if (from.quantity == 0 || from.quantity != to.quantity)
        return 0.0;
    // Step by step, as a person converting by hand would: each factor of 1000
    // is one multiplication or division.
    double value = R;
    // At most one of the two loops runs. 4.7 Kohm with limits in ohm goes from 1 to 0 and gives
    // 4700; 250 mV with limits in V goes from -1 to 0 and gives 0.25.
    for (int k = from.thousands; k > to.thousands; --k)
        value *= 1000;
    for (int k = from.thousands; k < to.thousands; ++k)
        value /= 1000;
    return value;
}

// The sign is ignored, so -2 on a full scale of 4 stands at 50 like +2. The zero test keeps the
// division from giving infinity or NaN.
double needlePercent(double reading, std::int16_t fullScale) {
    if (reading > 9999)
        return 101;
    if (fullScale == 0)
        return 0;
    return std::fabs(reading) / fullScale * 100;
}

// The tests run in sequence and a later match replaces an earlier one, so their order matters.
// They are case-sensitive: "m" is milli and "M" is mega.
double PrefixFactor(std::string& unit) {
    trimInPlace(unit);
    double factor = 1;
    if (contains(unit, "n"))
        factor = 1 / 1000000000.0;
    if (contains(unit, "u"))
        factor = 1 / 1000000.0;
    // The m of "ohm" is no prefix; without the second test a bare "ohm" would count as a
    // thousandth.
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
    // An empty text needs its own case: size() - 1 would wrap round and substr would throw. Two
    // empty texts count as the same quantity, an empty and a non-empty one do not.
    const std::string_view lastA =
        a.empty() ? std::string_view{} : std::string_view(a).substr(a.size() - 1);
    const std::string_view lastB =
        b.empty() ? std::string_view{} : std::string_view(b).substr(b.size() - 1);
    return lastA == lastB;
}

// A sample of 250 going from mV to V becomes 0.001 * 250 / 1 = 0.25. Both factors are taken from
// the old UnitText and newUnit before UnitText is replaced; the limits are installed as given, so
// they must already be in the new unit.
void RescaleSamples(CurrentReading& reading, Samples& samples, const std::string& newUnit,
                    std::int32_t newLow, std::int32_t newHigh) {
    if (!newUnit.empty() && newUnit != reading.UnitText) {
        std::string from = reading.UnitText;
        std::string to = newUnit;
        const double fromFactor = PrefixFactor(from);
        const double toFactor = PrefixFactor(to);
        // Entry 0 is not converted; the loop covers entries from 1 on.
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
    // Must come before the number check, which would reject the L. The mark may stand anywhere, so
    // "0L V" matches too.
    if (contains(text, "0L"))
        return kOverloadText;
    // from_chars alone would accept "inf" and "nan" and would stop quietly at trailing text. As
    // the whole text has been checked here, result.ptr needs no test below, and front() has a
    // character to read.
    if (!isPlainNumber(text))
        return std::nullopt;
    // from_chars reads "." whatever the user's locale; it takes no plus sign.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    double value = 0.0;
    const auto result = std::from_chars(first, text.data() + text.size(), value);
    // A well-formed number too large for a double, such as "1e999", ends here with an error code.
    if (result.ec != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace zrm
