#include "meter/thermocouple.h"

#include "base/numbertext.h"
#include "meter/packet.h"
#include "meter/thermocoupletable.h"

#include <algorithm>

namespace zrm {

namespace {

// The meter's temperature function reads 4.095 mV as 100 degrees.
constexpr double kMillivoltsPerDegree = 4.095 / 100;

} // namespace

double ThermocoupleToCelsius(double millivolts) {
    const auto& table = KTypeTable;
    if (!(millivolts >= table.front().voltage))
        return kOverloadReading;
    // The voltages rise strictly: the first entry not below the voltage is
    // either the voltage itself or the upper end of its 10 °C step.
    const auto upper = std::lower_bound(
        table.begin(), table.end(), millivolts,
        [](const ThermocoupleEntry& entry, double mv) { return entry.voltage < mv; });
    if (upper == table.end())
        return kOverloadReading;
    if (upper->voltage == millivolts)
        return upper->temperature;
    const auto& below = *(upper - 1);
    const double celsius =
        below.temperature + (millivolts - below.voltage) * 10 / (upper->voltage - below.voltage);
    return roundHalfEven(celsius, 2);
}

void ApplyTemperatureUnit(const Settings& settings, CurrentReading& reading) {
    MeterReading& m = reading.meter;
    if (settings.TempKType)
        m.value = ThermocoupleToCelsius(m.value * kMillivoltsPerDegree);
    if (reading.TempUnitLetter == "F")
        m.value = roundHalfEven(m.value * 1.8 + 32, 2);
    setDisplayFromValue(m, m.value);
    // The minus sign follows the converted value, so -10 °C shown as 14 °F
    // carries none.
    m.light(Symbol::Minus, m.value < 0);
}

} // namespace zrm
