#pragma once

#include "meter/meterstate.h"

namespace zrm {

// The temperature in °C for a thermocouple voltage in millivolts, interpolated
// linearly within the 10 °C step and rounded to 2 decimals; 99999 outside the
// table.
double ThermocoupleToCelsius(double millivolts);

// The temperature step of a temperature reading: the K-type correction when
// TempKType is set, then Fahrenheit when TempUnitLetter is "F"; the digits
// follow the converted value and the minus sign follows its sign.
void ApplyTemperatureUnit(const Settings& settings, CurrentReading& reading);

} // namespace zrm
