#pragma once

#include "base/quantity.h"
#include "base/settingskeys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// Everything the program knows of a quantity: its settings keys, its limit
// unit choices and the unit texts its readings carry.
struct QuantityInfo {
    Quantity quantity;
    std::string_view name; // in messages: "Voltage"
    std::string_view lowKey, highKey;
    // The limit unit the user picks: settings key and the choices (empty
    // after the last). Empty key and no choices for the duty cycle.
    std::string_view unitKey;
    std::array<std::string_view, 3> unitChoices;
    // Every unit text a reading or a log file of this quantity may carry
    // (empty after the last).
    std::array<std::string_view, 4> readingUnits;

    bool hasUnitChoice() const { return !unitKey.empty(); }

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
     settingskey::V,
     {"mV", "V", ""},
     {"mV", "V", "", ""}},
    {Quantity::Current,
     "Current",
     settingskey::vA_l,
     settingskey::vA_h,
     settingskey::A,
     {"mA", "A", ""},
     {"uA", "mA", "A", ""}},
    {Quantity::Capacitance,
     "Capacitance",
     settingskey::vF_l,
     settingskey::vF_h,
     settingskey::F,
     {"nF", "uF", ""},
     {"nF", "uF", "", ""}},
    {Quantity::Resistance,
     "Resistance",
     settingskey::vO_l,
     settingskey::vO_h,
     settingskey::O,
     {"ohm", "kohm", "Mohm"},
     {"ohm", "kohm", "Kohm", "Mohm"}},
    {Quantity::Frequency,
     "Frequency",
     settingskey::vHz_l,
     settingskey::vHz_h,
     settingskey::Hz,
     {"Hz", "kHz", "MHz"},
     {"Hz", "kHz", "KHz", "MHz"}},
    {Quantity::Duty,
     "Duty",
     settingskey::vP_l,
     settingskey::vP_h,
     "",
     {"", "", ""},
     {"%", "", "", ""}},
    {Quantity::Temperature,
     "Temperature",
     settingskey::vC_l,
     settingskey::vC_h,
     settingskey::iC,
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
