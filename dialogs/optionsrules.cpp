#include "dialogs/optionsrules.h"

#include "base/trim.h"

#include "base/inifile.h"
#include "base/numbertext.h"
#include "base/settingskeys.h"
#include "base/startup.h"
#include "base/state.h"
#include "meter/units.h"
#include "views/graphframe.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zrm {
namespace {

struct UnitChoiceFields {
    LimitQuantity quantity;
    int choices; // number of unit options
    std::string_view key;
    std::int16_t Settings::*selection;
    std::string Settings::*unitText;
};

// Indexed like OptionsForm::unitChoice.
constexpr std::array<UnitChoiceFields, kUnitChoiceCount> kUnitChoices{{
    {LimitQuantity::Voltage, 2, settingskey::V, &Settings::UnitSelV, &Settings::LimitUnitV},
    {LimitQuantity::Current, 2, settingskey::A, &Settings::UnitSelA, &Settings::LimitUnitA},
    {LimitQuantity::Capacitance, 2, settingskey::F, &Settings::UnitSelF, &Settings::LimitUnitF},
    {LimitQuantity::Resistance, 3, settingskey::O, &Settings::UnitSelO, &Settings::LimitUnitO},
    {LimitQuantity::Frequency, 3, settingskey::Hz, &Settings::UnitSelHz, &Settings::LimitUnitHz},
    {LimitQuantity::Temperature, 2, settingskey::iC, &Settings::UnitSelC, &Settings::LimitUnitC},
}};

struct LimitFields {
    std::string_view name;      // for the out-of-range message
    std::string_view checkText; // start of the range error message
    std::string_view lowKey, highKey;
    std::int16_t Settings::*low;
    std::int16_t Settings::*high;
};

// Indexed by OptionQuantity.
constexpr std::array<LimitFields, kOptionQuantityCount> kLimits{{
    {"Voltage", "Voltage range error: low -- ", settingskey::vV_l, settingskey::vV_h,
     &Settings::LimitLowV, &Settings::LimitHighV},
    {"Current", "Current range error: low -- ", settingskey::vA_l, settingskey::vA_h,
     &Settings::LimitLowA, &Settings::LimitHighA},
    {"Capacitance", "Capacitance range error: low -- ", settingskey::vF_l, settingskey::vF_h,
     &Settings::LimitLowF, &Settings::LimitHighF},
    {"Resistance", "Resistance range error: low -- ", settingskey::vO_l, settingskey::vO_h,
     &Settings::LimitLowO, &Settings::LimitHighO},
    {"Frequency", "Frequency range error: low -- ", settingskey::vHz_l, settingskey::vHz_h,
     &Settings::LimitLowHz, &Settings::LimitHighHz},
    {"Duty", "Duty range error: low -- ", settingskey::vP_l, settingskey::vP_h,
     &Settings::LimitLowP, &Settings::LimitHighP},
    {"Temperature", "Temperature range error: low -- ", settingskey::vC_l, settingskey::vC_h,
     &Settings::LimitLowC, &Settings::LimitHighC},
}};

bool isDigit(char32_t key) {
    return key >= U'0' && key <= U'9';
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Steps 1 to 3 of OK: the chosen units, and the temperature letter with them.
void takeUnitChoices(State& state, const OptionsForm& form) {
    Settings& settings = state.settings;
    for (std::size_t i = 0; i < kUnitChoices.size(); ++i) {
        const UnitChoiceFields& fields = kUnitChoices[i];
        const int choice = form.unitChoice[i];
        if (choice < 0 || choice >= fields.choices)
            continue;
        settings.*fields.selection = static_cast<std::int16_t>(choice);
        settings.*fields.unitText = limitUnitText(fields.quantity, choice);
    }
    state.reading.TempUnitLetter = settings.LimitUnitC;
}

std::string outOfRangeMessage(std::string_view name, std::string_view bound,
                              std::string_view text) {
    std::string message(name);
    message += ' ';
    message += bound;
    message += " limit ";
    message += std::string(trimBlanksAndTabs(text));
    message += " is out of range: limits are whole numbers from -32768 to 32767.";
    return message;
}

std::string writeFailureMessage(const IniFile& ini, const std::string& reason) {
    return "Cannot write " + ini.path() + ": " + reason;
}

} // namespace

OptionsForm optionsFormFrom(const Settings& settings) {
    OptionsForm form;
    for (std::size_t i = 0; i < kUnitChoices.size(); ++i) {
        const int selection = settings.*kUnitChoices[i].selection;
        form.unitChoice[i] = selection >= 0 && selection < kUnitChoices[i].choices ? selection : -1;
    }
    for (std::size_t q = 0; q < kLimits.size(); ++q) {
        form.limitText[q][0] = optionNumberText(settings.*kLimits[q].low);
        form.limitText[q][1] = optionNumberText(settings.*kLimits[q].high);
    }
    form.fileSizeText = optionNumberText(settings.BufferSize);
    form.kType = settings.TempKType;
    form.adapter = settings.FreqAdapter;
    return form;
}

std::string optionNumberText(std::int64_t value) {
    return numberText(static_cast<double>(value));
}

bool limitBoxAccepts(char32_t key) {
    return isDigit(key) || key == 8 || key == 13 || key == U'-';
}

bool fileSizeBoxAccepts(char32_t key) {
    return isDigit(key) || key == 8 || key == 13;
}

double boxNumber(std::string_view text) {
    std::string number;
    bool digits = false;
    bool point = false;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (number.empty() && c == '-' && !digits) {
            number += c;
        } else if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;
    // from_chars reads "." whatever the locale; it takes no leading point.
    const bool negative = number.front() == '-';
    std::string magnitude = number.substr(negative ? 1 : 0);
    if (magnitude.front() == '.')
        magnitude.insert(magnitude.begin(), '0');
    double value = 0.0;
    const auto result =
        std::from_chars(magnitude.data(), magnitude.data() + magnitude.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too many digits before the point overflow; a fraction with hundreds
        // of leading zeros underflows, which is as good as 0.
        const bool wholePart = magnitude.find_first_not_of('0') < magnitude.find('.');
        value = wholePart ? std::numeric_limits<double>::infinity() : 0.0;
    }
    value = roundHalfEven(value, 0);
    return negative ? -value : value;
}

RescaleTarget rescaleTargetFor(const Settings& settings, const std::string& unitText) {
    RescaleTarget target;
    auto take = [&target](const std::string& unit, std::int16_t low, std::int16_t high) {
        target = {unit, low, high};
    };
    if (contains(unitText, "V"))
        take(settings.LimitUnitV, settings.LimitLowV, settings.LimitHighV);
    if (contains(unitText, "A"))
        take(settings.LimitUnitA, settings.LimitLowA, settings.LimitHighA);
    if (unitText == "F")
        take("F", settings.LimitLowC, settings.LimitHighC);
    else if (contains(unitText, "F"))
        take(settings.LimitUnitF, settings.LimitLowF, settings.LimitHighF);
    if (unitText == "C")
        take("C", settings.LimitLowC, settings.LimitHighC);
    if (contains(unitText, "ohm"))
        take(settings.LimitUnitO, settings.LimitLowO, settings.LimitHighO);
    if (contains(unitText, "Hz"))
        take(settings.LimitUnitHz, settings.LimitLowHz, settings.LimitHighHz);
    return target;
}

OptionsResult applyOptions(State& state, const OptionsForm& form, const IniFile& ini,
                           std::int32_t graphHeight) {
    Settings& settings = state.settings;
    takeUnitChoices(state, form);

    std::array<std::array<std::int16_t, 2>, kOptionQuantityCount> limits{};
    for (std::size_t q = 0; q < kLimits.size(); ++q) {
        for (std::size_t bound = 0; bound < 2; ++bound) {
            const double value = boxNumber(form.limitText[q][bound]);
            if (value < std::numeric_limits<std::int16_t>::min() ||
                value > std::numeric_limits<std::int16_t>::max())
                return {false, outOfRangeMessage(kLimits[q].name, bound == 0 ? "low" : "high",
                                                 form.limitText[q][bound])};
            limits[q][bound] = static_cast<std::int16_t>(value);
        }
    }
    for (std::size_t q = 0; q < kLimits.size(); ++q) {
        settings.*kLimits[q].low = limits[q][0];
        settings.*kLimits[q].high = limits[q][1];
    }

    for (const LimitFields& fields : kLimits) {
        const std::int16_t low = settings.*fields.low;
        const std::int16_t high = settings.*fields.high;
        if (low >= high)
            return {false, std::string(fields.checkText) + optionNumberText(low) + "  high -- " +
                               optionNumberText(high)};
    }

    const double fileSize = boxNumber(form.fileSizeText);
    if (fileSize > kMaxBufferSize)
        return {false, "File size " + std::string(trimBlanksAndTabs(form.fileSizeText)) +
                           " is too large: a log file holds at most " +
                           std::to_string(kMaxBufferSize) + " readings."};
    settings.BufferSize = fileSize < 1 ? kDefaultBufferSize : static_cast<std::int32_t>(fileSize);

    std::string failure;
    auto write = [&](std::string_view key, std::int64_t value) {
        if (failure.empty())
            failure = ini.writeText(key, optionNumberText(value));
    };
    for (const UnitChoiceFields& fields : kUnitChoices)
        write(fields.key, settings.*fields.selection);
    write(settingskey::C_K, form.kType ? 1 : 0);
    write(settingskey::F_A, form.adapter ? 1 : 0);
    settings.TempKType = form.kType;
    settings.FreqAdapter = form.adapter;
    for (const LimitFields& fields : kLimits)
        write(fields.lowKey, settings.*fields.low);
    for (const LimitFields& fields : kLimits)
        write(fields.highKey, settings.*fields.high);
    write(settingskey::vFileSize, settings.BufferSize);

    const RescaleTarget target = rescaleTargetFor(settings, state.reading.UnitText);
    RescaleSamples(state.reading, state.samples, target.unit, target.low, target.high);
    ComputeGraphYZoom(state.graph, settings, state.reading.UnitText, graphHeight,
                      kGraphOptionsZoomMargin);

    return {true, failure.empty() ? std::string() : writeFailureMessage(ini, failure)};
}

} // namespace zrm
