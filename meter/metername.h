#pragma once

#include <string>
#include <string_view>

namespace zrm {

class IniFile;

// The default name of the first meter, when the settings give none.
inline constexpr const char* kFirstMeterName = "M1";

// The first meter's name: the Name key of the settings file when it is a
// valid meter name, else kFirstMeterName.
std::string firstMeterName(const IniFile& ini);

// Whether text can name a meter: 1 to 32 ASCII letters, digits and '_', so
// that it serves as a folder name, an MQTT topic level and a column title.
bool isMeterName(std::string_view text);

} // namespace zrm
