#include "meter/thermocouple.h"

#include "app/numbertext.h"
#include "meter/packet.h"

#include <algorithm>

namespace zrm {

namespace {

// Reference voltages in millivolts, -270 °C upwards in steps of 10 °C.
constexpr double kKTypeMillivolts[165] = {
    -6.458, -6.441, -6.404, -6.344, -6.262, -6.158, -6.035, -5.891, -5.730, -5.550, //
    -5.354, -5.141, -4.912, -4.669, -4.410, -4.138, -3.852, -3.553, -3.242, -2.920, //
    -2.586, -2.243, -1.889, -1.527, -1.156, -0.777, -0.392, 0.000,  0.397,  0.798,  //
    1.203,  1.611,  2.022,  2.436,  2.850,  3.266,  3.681,  4.095,  4.508,  4.919,  //
    5.327,  5.733,  6.137,  6.539,  6.939,  7.338,  7.737,  8.137,  8.537,  8.938,  //
    9.341,  9.745,  10.151, 10.560, 10.969, 11.381, 11.793, 12.207, 12.623, 13.039, //
    13.456, 13.874, 14.292, 14.712, 15.132, 15.552, 15.974, 16.395, 16.818, 17.241, //
    17.664, 18.088, 18.513, 18.938, 19.363, 19.788, 20.214, 20.640, 21.066, 21.493, //
    21.919, 22.346, 22.772, 23.198, 23.624, 24.050, 24.476, 24.902, 25.327, 25.751, //
    26.176, 26.599, 27.022, 27.445, 27.867, 28.288, 28.709, 29.128, 29.547, 29.965, //
    30.383, 30.799, 31.214, 31.629, 32.042, 32.455, 32.866, 33.277, 33.686, 34.095, //
    34.502, 34.909, 35.314, 35.718, 36.121, 36.521, 36.925, 37.325, 37.724, 38.122, //
    38.519, 38.915, 39.310, 39.703, 40.096, 40.488, 40.879, 41.269, 41.657, 42.045, //
    42.432, 42.817, 43.202, 43.585, 43.968, 44.349, 44.729, 45.108, 45.486, 45.863, //
    46.238, 46.612, 46.985, 47.356, 47.726, 48.095, 48.462, 48.828, 49.192, 49.555, //
    49.916, 50.276, 50.633, 50.990, 51.344, 51.697, 52.049, 52.398, 52.747, 53.093, //
    53.439, 53.782, 54.125, 54.466, 54.807,
};

// The meter's temperature function reads 4.095 mV as 100 degrees.
constexpr double kMillivoltsPerDegree = 4.095 / 100;

} // namespace

void BuildThermocoupleTable(Tables& tables) {
    for (std::size_t i = 0; i < tables.KTypeTable.size(); ++i) {
        tables.KTypeTable[i].temperature =
            static_cast<std::int16_t>(-270 + 10 * static_cast<int>(i));
        tables.KTypeTable[i].voltage = kKTypeMillivolts[i];
    }
}

double ThermocoupleToCelsius(const Tables& tables, double millivolts) {
    const auto& table = tables.KTypeTable;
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
