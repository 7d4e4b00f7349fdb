#include "meter/thermocouple.h"

#include "base/numbertext.h"
#include "meter/packet.h"

namespace zrm {

namespace {

// The meter's temperature function reads 4.095 mV as 100 degrees.
constexpr double kMillivoltsPerDegree = 4.095 / 100;

} // namespace

double ThermocoupleToCelsius(const Tables& tables, double millivolts) {
    const auto& table = tables.KTypeTable;
    if (!(millivolts >= table.front().voltage))
        return kOverloadReading;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].voltage == millivolts)
            return table[i].temperature;
        if (table[i].voltage > millivolts) {
            const auto& below = table[i - 1];
            const double celsius = below.temperature + (millivolts - below.voltage) * 10 /
                                                           (table[i].voltage - below.voltage);
            return roundHalfEven(celsius, 2);
        }
    }
    return kOverloadReading;
}

void ApplyTemperatureUnit(const Settings& settings, const Tables& tables, CurrentReading& reading) {
    if (settings.TempKType)
        reading.Reading = ThermocoupleToCelsius(tables, reading.Reading * kMillivoltsPerDegree);
    if (reading.TempUnitLetter == "F")
        reading.Reading = roundHalfEven(reading.Reading * 1.8 + 32, 2);
    SetDigitsFromValue(reading, reading.Reading);
    // The minus annunciator follows the converted value, so -10 °C shown as
    // 14 °F carries no minus sign.
    if (reading.Reading < 0)
        reading.LcdFlags |= lcdFlag(LcdBit::Minus);
    else
        reading.LcdFlags &= ~lcdFlag(LcdBit::Minus);
}

} // namespace zrm
