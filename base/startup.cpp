#include "base/startup.h"

#include "base/inifile.h"
#include "base/quantities.h"
#include "base/settingskeys.h"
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

void initialiseContext(AppContext& context, const std::string& programFolder) {
    BuildThermocoupleTable(context.tables);
    Settings& settings = context.settings;
    settings.ProgramFolder = programFolder;
    settings.IniSection = kIniSection;
    settings.IniPath = joinPath(programFolder, kIniFileName);
    readStartupSettings(settings, IniFile(settings).loaded());
}

void readStartupSettings(Settings& settings, const IniFile& ini) {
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
}

bool isMeterName(std::string_view text) {
    if (text.empty() || text.size() > 32)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::string firstMeterName(const IniFile& ini) {
    const std::string name = ini.readText(settingskey::Name, "", settingcapacity::Name);
    return isMeterName(name) ? name : std::string(kFirstMeterName);
}

} // namespace zrm
