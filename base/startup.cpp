#include "base/startup.h"

#include "base/inifile.h"
#include "base/settingskeys.h"
#include "base/state.h"
#include "base/thermocoupletable.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zrm {
namespace {

std::string joinPath(const std::string& folder, std::string_view name) {
    if (folder.empty())
        return std::string(name);
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    return path.append(name);
}

struct FieldKey {
    std::string_view key;
    std::int16_t Settings::*field;
};

// Unit selections and limits in the order they are read.
constexpr std::array<FieldKey, 6> kUnitSelections{{
    {settingskey::V, &Settings::UnitSelV},
    {settingskey::A, &Settings::UnitSelA},
    {settingskey::F, &Settings::UnitSelF},
    {settingskey::O, &Settings::UnitSelO},
    {settingskey::Hz, &Settings::UnitSelHz},
    {settingskey::iC, &Settings::UnitSelC},
}};

constexpr std::array<FieldKey, 14> kLimits{{
    {settingskey::vV_l, &Settings::LimitLowV},
    {settingskey::vA_l, &Settings::LimitLowA},
    {settingskey::vF_l, &Settings::LimitLowF},
    {settingskey::vO_l, &Settings::LimitLowO},
    {settingskey::vHz_l, &Settings::LimitLowHz},
    {settingskey::vP_l, &Settings::LimitLowP},
    {settingskey::vC_l, &Settings::LimitLowC},
    {settingskey::vV_h, &Settings::LimitHighV},
    {settingskey::vA_h, &Settings::LimitHighA},
    {settingskey::vF_h, &Settings::LimitHighF},
    {settingskey::vO_h, &Settings::LimitHighO},
    {settingskey::vHz_h, &Settings::LimitHighHz},
    {settingskey::vP_h, &Settings::LimitHighP},
    {settingskey::vC_h, &Settings::LimitHighC},
}};

} // namespace

std::string limitUnitText(LimitQuantity quantity, int selection) {
    // Indexed by LimitQuantity; an empty entry is no choice.
    static constexpr std::array<std::array<std::string_view, 3>, 6> kUnits{{
        {"mV", "V", ""},
        {"mA", "A", ""},
        {"nF", "uF", ""},
        {"ohm", "kohm", "Mohm"},
        {"Hz", "kHz", "MHz"},
        {"C", "F", ""},
    }};
    const auto row = static_cast<std::size_t>(quantity);
    if (row >= kUnits.size() || selection < 0 || selection >= 3)
        return {};
    return std::string(kUnits[row][static_cast<std::size_t>(selection)]);
}

std::int32_t boundedBufferSize(std::int64_t requested) {
    if (requested < 1)
        return kDefaultBufferSize;
    return static_cast<std::int32_t>(std::min<std::int64_t>(requested, kMaxBufferSize));
}

void initialiseState(State& state, const std::string& programFolder) {
    BuildThermocoupleTable(state.tables);

    state.run.OneSampleRequest = false;
    state.samples.RecordingUnsaved = false;
    state.samples.LogFileNumber = 0;

    Settings& settings = state.settings;
    settings.ProgramFolder = programFolder;
    settings.IniSection = kIniSection;
    settings.IniPath = joinPath(programFolder, kIniFileName);

    state.run.StopFlag = true;

    readStartupSettings(state, IniFile(settings).loaded());
}

void readStartupSettings(State& state, const IniFile& ini) {
    Settings& settings = state.settings;
    settings.BaudText =
        ini.readText(settingskey::Baud, settingdefault::Baud, settingcapacity::Baud);

    for (const FieldKey& entry : kUnitSelections)
        settings.*entry.field = clampToInt16(ini.readInt(entry.key, settingdefault::UnitSelection));

    settings.TempKType = ini.readInt(settingskey::C_K, settingdefault::Option) >= 1;
    settings.FreqAdapter = ini.readInt(settingskey::F_A, settingdefault::Option) >= 1;

    settings.LimitUnitV = limitUnitText(LimitQuantity::Voltage, settings.UnitSelV);
    settings.LimitUnitA = limitUnitText(LimitQuantity::Current, settings.UnitSelA);
    settings.LimitUnitF = limitUnitText(LimitQuantity::Capacitance, settings.UnitSelF);
    settings.LimitUnitO = limitUnitText(LimitQuantity::Resistance, settings.UnitSelO);
    settings.LimitUnitHz = limitUnitText(LimitQuantity::Frequency, settings.UnitSelHz);
    settings.LimitUnitC = limitUnitText(LimitQuantity::Temperature, settings.UnitSelC);

    for (const FieldKey& entry : kLimits)
        settings.*entry.field = clampToInt16(ini.readInt(entry.key, settingdefault::Limit));

    settings.BufferSize =
        boundedBufferSize(ini.readInt(settingskey::vFileSize, settingdefault::vFileSize));

    CurrentReading& reading = state.reading;
    reading.TempUnitLetter = settings.LimitUnitC;
    reading.ReadingUnit = reading.TempUnitLetter;
    reading.UnitText = reading.TempUnitLetter;

    reading.ActiveLimitLow = settings.LimitLowC;
    reading.ActiveLimitHigh = settings.LimitHighC;

    state.graph.GraphXZoom = 10.0;
    state.graph.GraphYZoom = 10.0;
    reading.AnalogFullScale = 200;
    state.graph.GraphPrevValue = 0.0;
}

} // namespace zrm
