#pragma once

#include "meter/meterreading.h"
#include "meter/meterstate.h"

#include <array>
#include <cstdint>
#include <string>

namespace zrm {

// What the digital display shows: the visibility and captions of its controls,
// named after them. The display keeps one of these between packets, so it
// still shows the last reading while a run waits or after it stops.
struct DigitalImage {
    // lblFlag(0..16) are the annunciators of the meter's own display, 16 the
    // minus sign; lblFlag(17) is the temperature unit letter.
    std::array<bool, 18> lblFlag{};
    std::string temperatureLetter = "C"; // caption of lblFlag(17)
    bool picBatt = false;
    bool picDiode = false;
    bool picTri = false;
    bool picSpeaker = false;
    bool picQuan = false; // degree ring, shown with lblFlag(17)
    // The meter's digits: four, or as many as its display has.
    std::size_t digitCount = 4;
    // lblDot(i) follows digit digitCount - 1 - i, counted from 1: of four
    // digits, lblDot(0) follows the third, lblDot(2) the first. Unused
    // entries stay false.
    std::array<bool, kMaxDisplayDigits - 1> lblDot{};
    // lblData(0 .. digitCount - 1) from left to right: "0" to "9", "L" or
    // empty. Unused entries stay empty.
    std::array<std::string, kMaxDisplayDigits> lblData;

    bool operator==(const DigitalImage&) const = default;
};

// The display symbol that lights lblFlag(index) for index 0 to 16.
Symbol symbolOfLabel(int index);

// Caption of a digit: "0" to "9" for codes 0 to 9, "L" for 10, empty above.
std::string digitCaption(std::uint8_t code);

// The display for the reading: only the lit symbols, the temperature
// indication when no unit or prefix is lit, at most one point, and the digit
// captions.
DigitalImage digitalReadingImage(const CurrentReading& reading);

// The look before the first packet: every annunciator and symbol, "8" in all
// four digits and all three points.
DigitalImage designedDigitalImage(const std::string& temperatureLetter = "C");

} // namespace zrm
