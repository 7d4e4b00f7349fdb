/*
 * Checks meter names against fixed ASCII ranges, independent of the locale, and picks the first
 * meter's name.
 */
#include "meter/metername.h"

#include "base/inifile.h"
#include "base/settingskeys.h"

#include <algorithm>

namespace zrm {

bool isMeterName(std::string_view text) {
    if (text.empty() || text.size() > 32)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::string firstMeterName(const IniFile& ini) {
    // A missing key reads as empty text, which isMeterName refuses like a malformed name.
    const std::string name = ini.readText(settingskey::Name, "", settingcapacity::Name);
    return isMeterName(name) ? name : std::string(kFirstMeterName);
}

} // namespace zrm
