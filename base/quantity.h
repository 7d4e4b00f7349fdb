#pragma once

#include <cstddef>

namespace zrm {

// The measured quantities with range limits, in the order of the options
// dialog's frames and of the settings file's limit keys. The duty cycle is
// "P" in the settings' names and has no choice of limit unit.
enum class Quantity { Voltage, Current, Capacitance, Resistance, Frequency, Duty, Temperature };
inline constexpr std::size_t kQuantityCount = 7;

} // namespace zrm
