#include "base/startup.h"

#include "base/inifile.h"
#include "base/quantities.h"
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

} // namespace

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

    for (const QuantityInfo& q : kQuantities)
        if (q.unitSelection)
            settings.*q.unitSelection =
                clampToInt16(ini.readInt(q.unitKey, settingdefault::UnitSelection));

    settings.TempKType = ini.readInt(settingskey::C_K, settingdefault::Option) >= 1;
    settings.FreqAdapter = ini.readInt(settingskey::F_A, settingdefault::Option) >= 1;

    for (const QuantityInfo& q : kQuantities) {
        if (q.limitUnit)
            settings.*q.limitUnit = limitUnitText(q.quantity, settings.*q.unitSelection);
        settings.*q.low = clampToInt16(ini.readInt(q.lowKey, settingdefault::Limit));
        settings.*q.high = clampToInt16(ini.readInt(q.highKey, settingdefault::Limit));
    }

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
