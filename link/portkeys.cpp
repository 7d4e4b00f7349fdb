/*
 * Moves the serial port keys between the settings file and one PortKeys record, and works out the
 * device path from that record. Values are passed on as found, without a check that they make a
 * usable line. Device has precedence over COM, which only counts when Device is blank.
 */
#include "link/portkeys.h"

#include "base/inifile.h"
#include "base/settingskeys.h"
#include "base/trim.h"

#include <utility>

namespace zrm {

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
    // Any number other than 0 means on, so a hand-edited 2 reads as true and is stored as "1" at
    // the next write.
    port.Reconnect = ini.readInt(settingskey::Reconnect, settingdefault::Reconnect) != 0;
    port.DTR = ini.readInt(settingskey::DTR, settingdefault::DTR) != 0;
    port.RTS = ini.readInt(settingskey::RTS, settingdefault::RTS) != 0;
    return port;
}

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
        {settingskey::Device, trimBlanksAndTabs(port.Device)},
        {settingskey::Reconnect, port.Reconnect ? "1" : "0"},
        {settingskey::DTR, port.DTR ? "1" : "0"},
        {settingskey::RTS, port.RTS ? "1" : "0"},
    };
    // The writes are separate, so a failure leaves the keys before it stored: if Device fails, the
    // speed, parity, data bits and stop bits are already new.
    for (const auto& [key, value] : writes) {
        if (std::string failure = ini.writeText(key, value); !failure.empty())
            return failure;
    }
    return {};
}

std::string comDevicePath(std::int32_t com) {
    if (com < 1)
        return {};
    // COM numbers count from 1 and the device files from 0, so COM 1 is /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(static_cast<std::int64_t>(com) - 1);
}

std::string portDevicePath(const PortKeys& port) {
    // A Device of only blanks and tabs counts as empty and falls back to the COM number.
    const std::string_view device = trimBlanksAndTabs(port.Device);
    return device.empty() ? comDevicePath(port.COM) : std::string(device);
}

} // namespace zrm
