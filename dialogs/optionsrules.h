#pragma once

#include "base/quantities.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zrm {

class IniFile;
struct Settings;
struct MeterState;

// What the dialog's controls hold.
struct OptionsForm {
    // Index of the selected unit option per Quantity; -1 when none is
    // selected (a stored index the dialog does not offer) and for the duty
    // cycle, which has no choice.
    std::array<int, kQuantityCount> unitChoice{};
    // Texts of the limit boxes per Quantity: [0] low, [1] high.
    std::array<std::array<std::string, 2>, kQuantityCount> limitText;
    std::string fileSizeText;
    bool kType = false;   // "K Type"
    bool adapter = false; // "Adapter 128"
};

// The controls as the dialog opens them: unit choices, limits, file size and
// the two options from the settings.
OptionsForm optionsFormFrom(const Settings& settings);

// A limit or file size as the boxes and the settings file show it: a blank
// before zero and positive numbers, "-" before negative ones (" 0", "-5").
std::string optionNumberText(std::int64_t value);

// The typed characters a box lets through: digits, backspace (8) and Enter
// (13); a limit box also the minus sign, wherever it is typed.
bool limitBoxAccepts(char32_t key);
bool fileSizeBoxAccepts(char32_t key);

// The whole number a box text stands for. Blanks anywhere are ignored; then an
// optional minus sign, digits and perhaps a decimal point with a fraction (a
// pasted text), up to the first other character; no digits give 0. Rounded to
// the nearest whole number, halves to the even neighbour. A digit run too long
// for a double gives an infinity of its sign.
double boxNumber(std::string_view text);

// The unit and limits that the current reading's quantity has under the
// chosen limit units: found from unitText, later tests overriding earlier ones
// (containing "V", containing "A", equal to "F" for the temperature letter or
// else containing "F" for capacitance, equal to "C", containing "ohm",
// containing "Hz"). The temperature keeps its current letter, so no Celsius
// to Fahrenheit conversion happens. Empty unit and zero limits when nothing
// matches, as for a duty cycle in "%".
struct RescaleTarget {
    std::string unit;
    std::int32_t low = 0, high = 0;
};
RescaleTarget rescaleTargetFor(const Settings& settings, const std::string& unitText);

// What OK did. When applied is false the dialog stays open and shows message;
// when applied is true the state and file hold the new options, the analog
// meter and the graph must be redrawn and the dialog closes, after showing
// message if it is not empty (the settings file could not be written).
struct OptionsResult {
    bool applied = false;
    std::string message;
};

// OK of the options dialog in its order: unit choices into the state,
// TempUnitLetter, the fourteen limits, the low-below-high checks (first
// failing quantity only), the file size, the writes of the settings file, the
// rescale of the buffered samples to the current quantity's unit and the
// vertical graph zoom for a drawing area graphHeight twips high.
//
// A refused OK keeps the unit choices and the limits already taken in the
// settings and the meter state, writes nothing and leaves the samples as they are. A limit
// outside -32768..32767 is refused with its own message before any limit is
// taken, and a file size above kMaxBufferSize after the checks with
// BufferSize unchanged, so no field ever wraps. A failed write stops the
// writing but not the rest: the options hold for this session and the message
// names the file and the reason.
OptionsResult applyOptions(MeterState& state, const OptionsForm& form, const IniFile& ini,
                           std::int32_t graphHeight);

} // namespace zrm
