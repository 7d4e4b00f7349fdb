/*
 * Reads and writes the serial port keys of the settings file and turns them into the path of the
 * device to open. A Device text that is not blank wins; otherwise the path is derived from the COM
 * number.
 */
#include "dialogs/portkeys.h"

#include "app/inifile.h"
#include "app/settingskeys.h"

#include <utility>

namespace zrm {
namespace {

// The result points into the caller's text and must not outlive it. For "  ab " first is 2 and the
// last match 3, so 2 characters are returned; blanks alone give an empty view.
std::string_view trimmedView(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

PortKeys readPortKeys(const IniFile& file) {
    const IniFile ini = file.loaded();
    PortKeys port;
    port.COM = ini.readInt(settingskey::COM, settingdefault::COM);
    port.Baud = ini.readText(settingskey::Baud, settingdefault::Baud, settingcapacity::Baud);
    port.DataBit =
        ini.readText(settingskey::DataBit, settingdefault::DataBit, settingcapacity::DataBit);
    port.StopBit =
        ini.readText(settingskey::StopBit, settingdefault::StopBit, settingcapacity::StopBit);
    port.Parity =
        ini.readText(settingskey::Parity, settingdefault::ParityInDialog, settingcapacity::Parity);
    port.Device =
        ini.readText(settingskey::Device, settingdefault::Device, settingcapacity::Device);
    return port;
}

// A COM number outside 1 to 4 is skipped, which leaves the stored one as it is. The first failure
// ends the writing and is returned; keys written before it keep their new values.
std::string writePortKeys(const IniFile& ini, const PortKeys& port) {
    if (port.COM >= 1 && port.COM <= 4) {
        if (std::string failure = ini.writeText(settingskey::COM, std::to_string(port.COM));
            !failure.empty())
            return failure;
    }
    const std::pair<std::string_view, std::string_view> writes[] = {
        {settingskey::Baud, port.Baud},
        {settingskey::Parity, port.Parity},
        {settingskey::DataBit, port.DataBit},
        {settingskey::StopBit, port.StopBit},
        {settingskey::Device, trimmedView(port.Device)},
    };
    for (const auto& [key, value] : writes) {
        if (std::string failure = ini.writeText(key, value); !failure.empty())
            return failure;
    }
    return {};
}

// COM numbers count from 1 and the device names from 0: COM 3 is /dev/ttyS2.
std::string comDevicePath(std::int32_t com) {
    if (com < 1)
        return {};
    return "/dev/ttyS" + std::to_string(static_cast<std::int64_t>(com) - 1);
}

// The result is empty when Device is blank and COM is below 1.
std::string portDevicePath(const PortKeys& port) {
    const std::string_view device = trimmedView(port.Device);
    return device.empty() ? comDevicePath(port.COM) : std::string(device);
}

} // namespace zrm
