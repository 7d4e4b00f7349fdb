#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zrm {

class IniFile;

// The serial port keys of the settings file as one record: what the port
// dialog shows and stores, and what Begin reads to open the meter link.
struct PortKeys {
    // 1 to 4 as the dialog offers them; a hand-edited file may hold any other
    // number, which is kept as read.
    std::int32_t COM = 1;
    std::string Baud = "2400"; // bit/s, as text
    // "None", "Even", "Odd", "Mark" or "Space"; Begin uses the first letter.
    std::string Parity = "None";
    std::string DataBit = "8";
    std::string StopBit = "1"; // "1", "1.5" or "2"
    std::string Device;        // device file; empty means the COM number's device
    bool Reconnect = true;     // reopen the port after an unplug during a run
    bool DTR = true;           // modem lines set after opening
    bool RTS = false;
};

// The selector lists in the order the dialog shows them.
inline constexpr std::array<std::string_view, 8> kBaudChoices{"14400", "9600", "4800", "2400",
                                                              "1200",  "600",  "300",  "110"};
inline constexpr std::array<std::string_view, 5> kParityChoices{"None", "Even", "Odd", "Mark",
                                                                "Space"};
inline constexpr std::array<std::string_view, 4> kDataBitChoices{"8", "7", "6", "5"};
inline constexpr std::array<std::string_view, 3> kStopBitChoices{"1", "1.5", "2"};

// Reads the nine port keys with their defaults and capacities. A missing Parity
// reads as "None"; its first letter is the "N" that Begin defaults to, so the
// dialog and the run can share this read.
PortKeys readPortKeys(const IniFile& ini);

// Writes COM, Baud, Parity, DataBit, StopBit, Device, Reconnect, DTR and RTS
// in that order, the last three as "1" or "0". COM is
// written only as one of the texts "1" to "4": a number outside them (no port
// option chosen) leaves the stored key alone. The device text is written
// without surrounding blanks. Stops at the first failed write and gives its
// reason; empty text when everything was stored.
std::string writePortKeys(const IniFile& ini, const PortKeys& port);

// "/dev/ttyS<n-1>" for COM n from 1 on; empty text for a number below 1,
// which names no port.
std::string comDevicePath(std::int32_t com);

// The device file Begin opens: Device when it is not empty, else the COM
// number's device.
std::string portDevicePath(const PortKeys& port);

} // namespace zrm
