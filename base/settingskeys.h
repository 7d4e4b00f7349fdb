#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zrm {

// The one section of the settings file and the file's name in the program folder.
inline constexpr std::string_view kIniSection = "ZRM";
inline constexpr std::string_view kIniFileName = "ZRM.ini";

// Every key of the settings file, spelled as it stands in the file. Lookups
// ignore letter case, but writes use these spellings.
namespace settingskey {

// The first meter's name: letters, digits and '_'; "M1" when missing.
inline constexpr std::string_view Name = "Name";

// Serial port, read afresh at every Begin and by the port dialog.
inline constexpr std::string_view COM = "COM";
inline constexpr std::string_view Baud = "Baud";
inline constexpr std::string_view Parity = "Parity";
inline constexpr std::string_view DataBit = "DataBit";
inline constexpr std::string_view StopBit = "StopBit";
// Device file to open (for example /dev/ttyUSB0); when missing or empty, COM n
// means /dev/ttyS<n-1>.
inline constexpr std::string_view Device = "Device";
// 1 or 0: during a run, reopen the port when the meter's adapter is unplugged
// and plugged back, instead of ending the run.
inline constexpr std::string_view Reconnect = "Reconnect";
// 1 or 0: the modem lines raised after opening; many meter cables draw their
// power from them.
inline constexpr std::string_view DTR = "DTR";
inline constexpr std::string_view RTS = "RTS";

// Limit unit selections: voltage, current, capacitance, resistance, frequency,
// temperature.
inline constexpr std::string_view V = "V";
inline constexpr std::string_view A = "A";
inline constexpr std::string_view F = "F";
inline constexpr std::string_view O = "O";
inline constexpr std::string_view Hz = "Hz";
inline constexpr std::string_view iC = "iC";

// Options: K-type thermocouple correction and the frequency adapter, 0 or 1.
inline constexpr std::string_view C_K = "C_K";
inline constexpr std::string_view F_A = "F_A";

// Range limits, low (_l) and high (_h), whole numbers in the limit unit; P is
// the duty cycle in per cent.
inline constexpr std::string_view vV_l = "vV_l";
inline constexpr std::string_view vA_l = "vA_l";
inline constexpr std::string_view vF_l = "vF_l";
inline constexpr std::string_view vO_l = "vO_l";
inline constexpr std::string_view vHz_l = "vHz_l";
inline constexpr std::string_view vP_l = "vP_l";
inline constexpr std::string_view vC_l = "vC_l";
inline constexpr std::string_view vV_h = "vV_h";
inline constexpr std::string_view vA_h = "vA_h";
inline constexpr std::string_view vF_h = "vF_h";
inline constexpr std::string_view vO_h = "vO_h";
inline constexpr std::string_view vHz_h = "vHz_h";
inline constexpr std::string_view vP_h = "vP_h";
inline constexpr std::string_view vC_h = "vC_h";

// Readings per log file and length of the sample buffers.
inline constexpr std::string_view vFileSize = "vFileSize";

// Colours: "&H" and hexadecimal digits, or decimal text.
inline constexpr std::string_view BackColor = "BackColor";
inline constexpr std::string_view DigiFColor = "DigiFColor";
inline constexpr std::string_view DigiBColor = "DigiBColor";
inline constexpr std::string_view AnalFColor = "AnalFColor";
inline constexpr std::string_view AnalBColor = "AnalBColor";
inline constexpr std::string_view BtnColor = "BtnColor";
inline constexpr std::string_view TimeFColor = "TimeFColor";
inline constexpr std::string_view TimeBColor = "TimeBColor";
inline constexpr std::string_view GraphBColor = "GraphBColor";
inline constexpr std::string_view GraphFColor = "GraphFColor";
inline constexpr std::string_view GridBColor = "GridBColor";
inline constexpr std::string_view GridBBkgColor = "GridBBkgColor";
inline constexpr std::string_view GridBFixColor = "GridBFixColor";
inline constexpr std::string_view GridBSelColor = "GridBSelColor";
inline constexpr std::string_view GridFColor = "GridFColor";
inline constexpr std::string_view GridFFixColor = "GridFFixColor";
inline constexpr std::string_view GridFSelColor = "GridFSelColor";
inline constexpr std::string_view GridGColor = "GridGColor";
inline constexpr std::string_view GridGFixColor = "GridGFixColor";

} // namespace settingskey

// What a read gives when the key is missing.
namespace settingdefault {

inline constexpr std::int32_t COM = 1;
inline constexpr std::string_view Baud = "2400";
// Begin takes only the first letter of the parity word; the port dialog shows
// the whole word.
inline constexpr std::string_view ParityAtBegin = "N";
inline constexpr std::string_view ParityInDialog = "None";
inline constexpr std::string_view DataBit = "8";
inline constexpr std::string_view StopBit = "1";
inline constexpr std::string_view Device = "";
inline constexpr std::int32_t Reconnect = 1;
inline constexpr std::int32_t DTR = 1;
inline constexpr std::int32_t RTS = 0;
inline constexpr std::int32_t UnitSelection = 0; // first choice of each quantity
inline constexpr std::int32_t Option = 0;        // C_K and F_A: off
inline constexpr std::int32_t Limit = 0;
inline constexpr std::int32_t vFileSize = 1000;

} // namespace settingdefault

// Read capacities in characters, counting the terminating zero the file format
// has always counted: a value is cut to one character less.
namespace settingcapacity {

inline constexpr std::size_t Baud = 20;
inline constexpr std::size_t Parity = 255;
inline constexpr std::size_t DataBit = 20;
inline constexpr std::size_t StopBit = 20;
inline constexpr std::size_t Colour = 20;
inline constexpr std::size_t Device = 4096; // PATH_MAX: no usable path is cut
inline constexpr std::size_t Name = 64;     // a longer name is no meter name anyway

} // namespace settingcapacity

struct ColourKey {
    std::string_view key;
    std::string_view defaultText;
};

// The colour keys in the order the main window reads and applies them, with
// their defaults. The leading blank of AnalFColor's default is part of the
// stored text; colour parsing trims it.
inline constexpr std::array<ColourKey, 19> kColourKeys{{
    {settingskey::BackColor, "&H808080"},       {settingskey::DigiFColor, "&HFF0000"},
    {settingskey::DigiBColor, "&HC0FFFF"},      {settingskey::AnalFColor, " &HFF0000"},
    {settingskey::AnalBColor, "&HC0FFFF"},      {settingskey::BtnColor, "&HFFC0C0"},
    {settingskey::TimeFColor, "&H80000008"},    {settingskey::TimeBColor, "&HC0FFC0"},
    {settingskey::GraphBColor, "&H00000000"},   {settingskey::GraphFColor, "&H0000FFFF"},
    {settingskey::GridBColor, "&H80000005"},    {settingskey::GridBBkgColor, "&H00808080"},
    {settingskey::GridBFixColor, "&H8000000F"}, {settingskey::GridBSelColor, "&H80000018"},
    {settingskey::GridFColor, "&H80000008"},    {settingskey::GridFFixColor, "&H80000012"},
    {settingskey::GridFSelColor, "&H8000000D"}, {settingskey::GridGColor, "&H00C0C0C0"},
    {settingskey::GridGFixColor, "&H00000000"},
}};

} // namespace zrm
