/*
 * Decides which back colour the time boxes show and stores the colour settings key by key.
 */
#include "dialogs/colorrows.h"

#include "base/inifile.h"

namespace zrm {

ColorValue timeBoxBackColor(const ColorSettings& colors, bool continueTicked) {
    if (!continueTicked)
        return systemColor(SystemColor::ButtonFace);
    // Text that cannot be read as a colour falls back to the TimeBack slot.
    return parseColorText(colors.timeBackText).value_or(colors[ColorSlot::TimeBack]);
}

std::string writeColorSettings(const IniFile& ini, const ColorSettings& colors) {
    for (const ColorSlot slot : kColorWriteOrder) {
        if (std::string failure = ini.writeText(colorKey(slot), colorText(colors[slot]));
            !failure.empty())
            return failure;
    }
    return {};
}

} // namespace zrm
