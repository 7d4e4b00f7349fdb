#include "base/colorsettings.h"
#include "base/colorvalue.h"
#include "base/inifile.h"
#include "base/settingskeys.h"
#include "base/startup.h"
#include "link/portkeys.h"
#include "meter/meterstate.h"

#include "fuzz/fuzzcheck.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

// The settings file ZRM.ini as any text: the start-up read, the colour and
// port reads, the integer and colour parsers on every line, and a key written
// into the text read back with every other key as it was.
//
// Input: the file's text, then optionally a NUL, a key, a NUL and a value to
// write.

using namespace zrm;

namespace {

constexpr std::string_view kBlanks = " \t";

// Keys whose reads are compared with a plain search of the text: every key
// goes the same way, and each comparison splits the whole text again, so a
// few of each kind keep the executions fast.
const std::string_view kSampleKeys[] = {
    kColourKeys.front().key, kColourKeys[kColourKeys.size() / 2].key,
    kColourKeys.back().key,  settingskey::COM,
    settingskey::Baud,       settingskey::Parity,
    settingskey::Device,     settingskey::vFileSize,
    settingskey::vV_l,       settingskey::V,
};

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The integer rule written out plainly: blanks and tabs, an optional minus,
// digits; saturating at the 32-bit ends.
std::int32_t referenceInt(std::string_view text) {
    text = text.substr(std::min(text.size(), text.find_first_not_of(kBlanks)));
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    __int128 magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        if (magnitude < (__int128{1} << 40))
            magnitude = magnitude * 10 + (c - '0');
    }
    const __int128 value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<__int128>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool isLimitUnit(const std::string& unit) {
    for (const char* known : {"", "mV", "V", "mA", "A", "nF", "uF", "ohm", "kohm", "Mohm", "Hz",
                              "kHz", "MHz", "C", "F"})
        if (unit == known)
            return true;
    return false;
}

void checkStartupRead(const IniFile& ini) {
    AppContext context;
    MeterState state{context};
    readStartupSettings(context.settings, ini);
    initialiseMeter(state);
    const Settings& s = state.context.settings;
    FUZZ_CHECK(s.BufferSize >= 1 && s.BufferSize <= kMaxBufferSize);
    for (const std::string* unit :
         {&s.of(Quantity::Voltage).LimitUnit, &s.of(Quantity::Current).LimitUnit,
          &s.of(Quantity::Capacitance).LimitUnit, &s.of(Quantity::Resistance).LimitUnit,
          &s.of(Quantity::Frequency).LimitUnit, &s.of(Quantity::Temperature).LimitUnit})
        FUZZ_CHECK(isLimitUnit(*unit));
    FUZZ_CHECK(state.reading.TempUnitLetter == s.of(Quantity::Temperature).LimitUnit);

    const ColorSettings colors = readColorSettings(ini);
    FUZZ_CHECK(colors.timeBackText.size() < settingcapacity::Colour);
    FUZZ_CHECK(parseColorText(colors.timeBackText).has_value());

    const PortKeys port = readPortKeys(ini);
    FUZZ_CHECK(port.Baud.size() < settingcapacity::Baud);
    FUZZ_CHECK(port.Device.size() < settingcapacity::Device);
}

// The reads of a loaded file find what a plain search of its text finds.
void checkReadsMatchTheText(const IniFile& ini, const std::string& content) {
    if (!ini.problem().empty())
        return;
    constexpr std::string_view kMissing = "\x01missing";
    auto check = [&](std::string_view key) {
        const auto found = findIniValue(content, kIniSection, key);
        FUZZ_CHECK(ini.readText(key, kMissing, kMaxIniFileSize + 1) ==
                   (found ? *found : std::string(kMissing)));
    };
    for (std::string_view name : kSampleKeys)
        check(name);
}

void checkLineParsers(std::string_view line) {
    FUZZ_CHECK(profileIntValue(line) == referenceInt(line));
    if (const auto colour = parseColorText(line))
        FUZZ_CHECK(parseColorText(colorText(*colour)) == colour);
}

void checkWriteThenRead(const std::string& content, std::string_view key, std::string_view value) {
    const auto written = storeIniValue(content, kIniSection, key, value);
    if (!written) {
        FUZZ_CHECK(value.find_first_of("\r\n") != std::string_view::npos || trimmed(key).empty() ||
                   key.find_first_of("=\r\n") != std::string_view::npos ||
                   trimmed(key).front() == '[' || trimmed(key).front() == ';');
        return;
    }
    FUZZ_CHECK(findIniValue(*written, kIniSection, trimmed(key)) == std::string(trimmed(value)));
    // Every other key of the program reads as before.
    auto checkUnchanged = [&](std::string_view other) {
        if (!sameName(other, trimmed(key)))
            FUZZ_CHECK(findIniValue(*written, kIniSection, other) ==
                       findIniValue(content, kIniSection, other));
    };
    for (std::string_view name : kSampleKeys)
        checkUnchanged(name);
    // Writing the same value again changes nothing.
    FUZZ_CHECK(storeIniValue(*written, kIniSection, key, value) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto split = bytes.find('\0');
    const std::string content(bytes.substr(0, split));

    const IniFile ini = IniFile::withContent("ZRM.ini", std::string(kIniSection), content);
    FUZZ_CHECK(ini.problem().empty() == (content.size() <= kMaxIniFileSize));
    checkStartupRead(ini);
    checkReadsMatchTheText(ini, content);

    std::string_view rest = content;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        checkLineParsers(line);
        if (const auto equals = line.find('='); equals != std::string_view::npos)
            checkLineParsers(line.substr(equals + 1));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }

    if (split != std::string_view::npos) {
        const std::string_view edit = bytes.substr(split + 1);
        const auto keyEnd = edit.find('\0');
        const std::string_view key = edit.substr(0, keyEnd);
        const std::string_view value =
            keyEnd == std::string_view::npos ? std::string_view() : edit.substr(keyEnd + 1);
        checkWriteThenRead(content, key, value);
    }
    return 0;
}
