#pragma once

#include "base/appcontext.h"
#include "base/settingskeys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// The measured quantities with range limits, in the order of the options
// dialog's frames and of the settings file's limit keys. The duty cycle is
// "P" in the settings' names and has no choice of limit unit.
enum class Quantity { Voltage, Current, Capacitance, Resistance, Frequency, Duty, Temperature };
inline constexpr std::size_t kQuantityCount = 7;

// Everything the program keeps per quantity: its settings keys, its Settings
// fields, its limit unit choices and the unit texts its readings carry.
struct QuantityInfo {
    Quantity quantity;
    std::string_view name; // in messages: "Voltage"
    std::string_view lowKey, highKey;
    std::int16_t Settings::*low;
    std::int16_t Settings::*high;
    // The limit unit the user picks: settings key, selection field, the
    // resulting unit text and the choices (empty after the last). Empty key
    // and null fields for the duty cycle.
    std::string_view unitKey;
    std::int16_t Settings::*unitSelection;
    std::string Settings::*limitUnit;
    std::array<std::string_view, 3> unitChoices;
    // Every unit text a reading or a log file of this quantity may carry
    // (empty after the last).
    std::array<std::string_view, 4> readingUnits;

    int unitChoiceCount() const {
        int count = 0;
        while (count < 3 && !unitChoices[static_cast<std::size_t>(count)].empty())
            ++count;
        return count;
    }
};

inline constexpr std::array<QuantityInfo, kQuantityCount> kQuantities{{
    {Quantity::Voltage,
     "Voltage",
     settingskey::vV_l,
     settingskey::vV_h,
     &Settings::LimitLowV,
     &Settings::LimitHighV,
     settingskey::V,
     &Settings::UnitSelV,
     &Settings::LimitUnitV,
     {"mV", "V", ""},
     {"mV", "V", "", ""}},
    {Quantity::Current,
     "Current",
     settingskey::vA_l,
     settingskey::vA_h,
     &Settings::LimitLowA,
     &Settings::LimitHighA,
     settingskey::A,
     &Settings::UnitSelA,
     &Settings::LimitUnitA,
     {"mA", "A", ""},
     {"uA", "mA", "A", ""}},
    {Quantity::Capacitance,
     "Capacitance",
     settingskey::vF_l,
     settingskey::vF_h,
     &Settings::LimitLowF,
     &Settings::LimitHighF,
     settingskey::F,
     &Settings::UnitSelF,
     &Settings::LimitUnitF,
     {"nF", "uF", ""},
     {"nF", "uF", "", ""}},
    {Quantity::Resistance,
     "Resistance",
     settingskey::vO_l,
     settingskey::vO_h,
     &Settings::LimitLowO,
     &Settings::LimitHighO,
     settingskey::O,
     &Settings::UnitSelO,
     &Settings::LimitUnitO,
     {"ohm", "kohm", "Mohm"},
     {"ohm", "kohm", "Kohm", "Mohm"}},
    {Quantity::Frequency,
     "Frequency",
     settingskey::vHz_l,
     settingskey::vHz_h,
     &Settings::LimitLowHz,
     &Settings::LimitHighHz,
     settingskey::Hz,
     &Settings::UnitSelHz,
     &Settings::LimitUnitHz,
     {"Hz", "kHz", "MHz"},
     {"Hz", "kHz", "KHz", "MHz"}},
    {Quantity::Duty,
     "Duty",
     settingskey::vP_l,
     settingskey::vP_h,
     &Settings::LimitLowP,
     &Settings::LimitHighP,
     "",
     nullptr,
     nullptr,
     {"", "", ""},
     {"%", "", "", ""}},
    {Quantity::Temperature,
     "Temperature",
     settingskey::vC_l,
     settingskey::vC_h,
     &Settings::LimitLowC,
     &Settings::LimitHighC,
     settingskey::iC,
     &Settings::UnitSelC,
     &Settings::LimitUnitC,
     {"C", "F", ""},
     {"C", "F", "", ""}},
}};

constexpr const QuantityInfo& quantityInfo(Quantity quantity) {
    return kQuantities[static_cast<std::size_t>(quantity)];
}

// The limit unit text of a unit selection: voltage "mV"/"V", current "mA"/"A",
// capacitance "nF"/"uF", resistance "ohm"/"kohm"/"Mohm", frequency
// "Hz"/"kHz"/"MHz", temperature "C"/"F". Empty text for a selection outside
// the quantity's choices, as a hand-edited settings file may hold, and for
// the duty cycle.
std::string limitUnitText(Quantity quantity, int selection);

// The quantity whose readings carry exactly this unit text ("kohm", "%",
// "F" as the temperature letter); none for an unknown text.
std::optional<Quantity> quantityOfReadingUnit(std::string_view unit);

} // namespace zrm
