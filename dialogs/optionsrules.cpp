/*
 * Holds the logic behind the options dialog, free of widgets: optionsFormFrom turns settings into
 * the texts and choices to show, and applyOptions takes an edited form back. applyOptions works in
 * a fixed order: units, limits, file size, settings file, then samples and graph zoom, because
 * later steps read what earlier ones put into settings. The checks come before the first file
 * write, so a refused form does not reach the file.
 */
#include "dialogs/optionsrules.h"

#include "base/trim.h"

#include "base/inifile.h"
#include "base/numbertext.h"
#include "base/quantities.h"
#include "base/settingskeys.h"
#include "base/startup.h"
#include "meter/meterstate.h"
#include "meter/units.h"
#include "views/graphframe.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zrm {
namespace {

bool isDigit(char32_t key) {
    return key >= U'0' && key <= U'9';
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Steps 1 to 3 of OK: the chosen units, and the temperature letter with them.
void takeUnitChoices(MeterState& state, const OptionsForm& form) {
    Settings& settings = state.context.settings;
    for (const QuantityInfo& q : kQuantities) {
        const int choice = form.unitChoice[static_cast<std::size_t>(q.quantity)];
        if (choice < 0 || choice >= q.unitChoiceCount())
            continue;
        QuantitySettings& own = settings.of(q.quantity);
        // The number and the text describe the same unit and must change together; only the number
        // is written to the file.
        own.UnitSel = static_cast<std::int16_t>(choice);
        own.LimitUnit = limitUnitText(q.quantity, choice);
    }
    state.reading.TempUnitLetter = settings.of(Quantity::Temperature).LimitUnit;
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
    for (std::size_t i = 0; i < kQuantities.size(); ++i) {
        const QuantityInfo& q = kQuantities[i];
        const QuantitySettings& own = settings.quantities[i];
        // A stored selection outside the quantity's range is shown as no choice, and OK then
        // leaves it as it is.
        const int selection = q.hasUnitChoice() ? own.UnitSel : -1;
        form.unitChoice[i] = selection >= 0 && selection < q.unitChoiceCount() ? selection : -1;
        form.limitText[i][0] = optionNumberText(own.LimitLow);
        form.limitText[i][1] = optionNumberText(own.LimitHigh);
    }
    form.fileSizeText = optionNumberText(settings.BufferSize);
    form.kType = settings.TempKType;
    form.adapter = settings.FreqAdapter;
    return form;
}

std::string optionNumberText(std::int64_t value) {
    return numberText(static_cast<double>(value));
}

// Backspace is 8, Enter 13. The minus sign is accepted at any position; boxNumber stops at a
// misplaced one, so "5-3" reads as 5.
bool limitBoxAccepts(char32_t key) {
    return isDigit(key) || key == 8 || key == 13 || key == U'-';
}

bool fileSizeBoxAccepts(char32_t key) {
    return isDigit(key) || key == 8 || key == 13;
}

// Reads the number at the start of text, skipping blanks, and rounds it to a whole number. It
// stops at the first character that does not fit: "1 2.7x" collects "12.7" and gives 13, "-3.5"
// gives -4, and "abc" gives 0.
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
    // Covers empty text and a lone "-" or "."; past this point number holds at least one digit, so
    // front is valid.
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
        // In a number such as 00.001 the first character other than 0 is the point itself, so it
        // counts as a fraction. Infinity of either sign fails the limit range test in
        // applyOptions.
        value = wholePart ? std::numeric_limits<double>::infinity() : 0.0;
    }
    value = roundHalfEven(value, 0);
    return negative ? -value : value;
}

// The tests run in order and a later match replaces an earlier one; a unit that matches none
// leaves the target as constructed. "mV" contains "V" and gets the voltage limits with the chosen
// voltage unit.
RescaleTarget rescaleTargetFor(const Settings& settings, const std::string& unitText) {
    RescaleTarget target;
    auto take = [&](Quantity quantity, const std::string& unit) {
        const QuantitySettings& own = settings.of(quantity);
        target = {unit, own.LimitLow, own.LimitHigh};
    };
    auto takeChosen = [&](Quantity quantity) { take(quantity, settings.of(quantity).LimitUnit); };
    if (contains(unitText, "V"))
        takeChosen(Quantity::Voltage);
    if (contains(unitText, "A"))
        takeChosen(Quantity::Current);
    // A bare "F" is a temperature and has to be tested first, because it would also match the
    // capacitance test meant for "nF" and "uF". Temperatures keep the unit passed in.
    if (unitText == "F")
        take(Quantity::Temperature, unitText);
    else if (contains(unitText, "F"))
        takeChosen(Quantity::Capacitance);
    if (unitText == "C")
        take(Quantity::Temperature, unitText);
    if (contains(unitText, "ohm"))
        takeChosen(Quantity::Resistance);
    if (contains(unitText, "Hz"))
        takeChosen(Quantity::Frequency);
    return target;
}

OptionsResult applyOptions(MeterState& state, const OptionsForm& form, const IniFile& ini,
                           std::int32_t graphHeight) {
    Settings& settings = state.context.settings;
    takeUnitChoices(state, form);

    // The limits are gathered here first, so one number out of range leaves all the old limits in
    // settings.
    std::array<std::array<std::int16_t, 2>, kQuantityCount> limits{};
    for (std::size_t q = 0; q < kQuantities.size(); ++q) {
        for (std::size_t bound = 0; bound < 2; ++bound) {
            const double value = boxNumber(form.limitText[q][bound]);
            // Tested after rounding and before the cast: 32767.4 becomes 32767 and passes, 32768
            // is refused.
            if (value < std::numeric_limits<std::int16_t>::min() ||
                value > std::numeric_limits<std::int16_t>::max())
                return {false, outOfRangeMessage(kQuantities[q].name, bound == 0 ? "low" : "high",
                                                 form.limitText[q][bound])};
            limits[q][bound] = static_cast<std::int16_t>(value);
        }
    }
    for (std::size_t q = 0; q < kQuantities.size(); ++q) {
        settings.quantities[q].LimitLow = limits[q][0];
        settings.quantities[q].LimitHigh = limits[q][1];
    }

    for (const QuantityInfo& q : kQuantities) {
        const std::int16_t low = settings.of(q.quantity).LimitLow;
        const std::int16_t high = settings.of(q.quantity).LimitHigh;
        // Equal limits are refused too: 5 and 5 fail, 5 and 6 pass.
        if (low >= high)
            return {false, std::string(q.name) + " range error: low -- " + optionNumberText(low) +
                               "  high -- " + optionNumberText(high)};
    }

    const double fileSize = boxNumber(form.fileSizeText);
    if (fileSize > kMaxBufferSize)
        return {false, "File size " + std::string(trimBlanksAndTabs(form.fileSizeText)) +
                           " is too large: a log file holds at most " +
                           std::to_string(kMaxBufferSize) + " readings."};
    // Empty text, 0 and negative numbers all give the default size.
    settings.BufferSize = fileSize < 1 ? kDefaultBufferSize : static_cast<std::int32_t>(fileSize);

    std::string failure;
    // Keeps the first failure and skips the writes after it, so the reason reported belongs to the
    // first key that failed.
    auto write = [&](std::string_view key, std::int64_t value) {
        if (failure.empty())
            failure = ini.writeText(key, optionNumberText(value));
    };
    for (const QuantityInfo& q : kQuantities)
        if (q.hasUnitChoice())
            write(q.unitKey, settings.of(q.quantity).UnitSel);
    write(settingskey::C_K, form.kType ? 1 : 0);
    write(settingskey::F_A, form.adapter ? 1 : 0);
    settings.TempKType = form.kType;
    settings.FreqAdapter = form.adapter;
    for (const QuantityInfo& q : kQuantities)
        write(q.lowKey, settings.of(q.quantity).LimitLow);
    for (const QuantityInfo& q : kQuantities)
        write(q.highKey, settings.of(q.quantity).LimitHigh);
    write(settingskey::vFileSize, settings.BufferSize);

    // Needs the new units and limits in settings, so it cannot move above the steps that store
    // them.
    const RescaleTarget target = rescaleTargetFor(settings, state.reading.UnitText);
    RescaleSamples(state.reading, state.samples, target.unit, target.low, target.high);
    // Runs after RescaleSamples, which is given the reading and may change the UnitText passed
    // here.
    ComputeGraphYZoom(state.graph, settings, state.reading.UnitText, graphHeight,
                      kGraphOptionsZoomMargin);

    return {true, failure.empty() ? std::string() : writeFailureMessage(ini, failure)};
}

} // namespace zrm
