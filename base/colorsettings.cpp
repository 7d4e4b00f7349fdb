/*
 * Fills each colour slot from its settings key, using the key's default for text that does not
 * parse.
 */
#include "base/colorsettings.h"

#include "base/inifile.h"

namespace zrm {

ColorSettings readColorSettings(const IniFile& file) {
    const IniFile ini = file.loaded();
    ColorSettings colors;
    for (std::size_t i = 0; i < kColourKeys.size(); ++i) {
        const auto& [key, defaultText] = kColourKeys[i];
        const std::string text = ini.readText(key, defaultText, settingcapacity::Colour);
        // The default is parsed and dereferenced even when text is valid, so each entry of
        // kColourKeys needs one that parses.
        colors.values[i] = parseColorText(text).value_or(*parseColorText(defaultText));
        if (key == settingskey::TimeBColor)
            colors.timeBackText = parseColorText(text) ? text : std::string(defaultText);
    }
    return colors;
}

} // namespace zrm
