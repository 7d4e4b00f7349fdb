#pragma once

#include <string_view>

namespace zrm {

// The text without the spaces before and after it: the padding of the
// fixed-width fields of the log files, the branding file and the settings.
constexpr std::string_view trimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text without the blanks and tabs before and after it: what a person may
// type around a value in a settings file or an entry box.
constexpr std::string_view trimBlanksAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace zrm
