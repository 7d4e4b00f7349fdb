/*
 * Loads the start-up settings into the context. initialiseContext stores the section and path
 * first, because the IniFile is built from those settings, then passes it to readStartupSettings.
 * That reads the unit selections before deriving the unit texts from them.
 */
#include "base/startup.h"

#include "base/appcontext.h"
#include "base/inifile.h"
#include "base/quantities.h"
#include "base/settingskeys.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zrm {
namespace {

std::string joinPath(const std::string& folder, std::string_view name) {
    // An empty folder gives the bare name, relative to the working directory, not a path at the
    // root.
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
    // Compared in 64 bits, so the narrowing cannot overflow: 20,000,000 becomes 10,000,000.
    return static_cast<std::int32_t>(std::min<std::int64_t>(requested, kMaxBufferSize));
}

void initialiseContext(AppContext& context, const std::string& programFolder) {
    Settings& settings = context.settings;
    settings.ProgramFolder = programFolder;
    settings.IniSection = kIniSection;
    settings.IniPath = joinPath(programFolder, kIniFileName);
    readStartupSettings(settings, IniFile(settings).loaded());
}

void readStartupSettings(Settings& settings, const IniFile& ini) {
    for (const QuantityInfo& q : kQuantities)
        if (q.hasUnitChoice())
            settings.of(q.quantity).UnitSel =
                clampToInt16(ini.readInt(q.unitKey, settingdefault::UnitSelection));

    // Options count as on from 1 upwards; 0 and negative numbers mean off.
    settings.TempKType = ini.readInt(settingskey::C_K, settingdefault::Option) >= 1;
    settings.FreqAdapter = ini.readInt(settingskey::F_A, settingdefault::Option) >= 1;

    for (const QuantityInfo& q : kQuantities) {
        QuantitySettings& own = settings.of(q.quantity);
        // UnitSel must be loaded by now: for resistance, 1 gives "kohm" and 3 an empty text.
        if (q.hasUnitChoice())
            own.LimitUnit = limitUnitText(q.quantity, own.UnitSel);
        own.LimitLow = clampToInt16(ini.readInt(q.lowKey, settingdefault::Limit));
        own.LimitHigh = clampToInt16(ini.readInt(q.highKey, settingdefault::Limit));
    }

    settings.BufferSize =
        boundedBufferSize(ini.readInt(settingskey::vFileSize, settingdefault::vFileSize));
}

} // namespace zrm
