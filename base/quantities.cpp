/*
 * Two lookups over the constant table kQuantities: from a quantity and selection to its limit
 * unit, and from a reading's unit back to its quantity.
 */
#include "base/quantities.h"

#include <algorithm>

namespace zrm {

std::string limitUnitText(Quantity quantity, int selection) {
    const QuantityInfo& info = quantityInfo(quantity);
    if (selection < 0 || selection >= info.unitChoiceCount())
        return {};
    return std::string(info.unitChoices[static_cast<std::size_t>(selection)]);
}

std::optional<Quantity> quantityOfReadingUnit(std::string_view unit) {
    // An empty text would otherwise match the padding in readingUnits and come out as Voltage.
    if (unit.empty())
        return std::nullopt;
    for (const QuantityInfo& info : kQuantities)
        if (std::find(info.readingUnits.begin(), info.readingUnits.end(), unit) !=
            info.readingUnits.end())
            return info.quantity;
    return std::nullopt;
}

} // namespace zrm
