/*
 * Formats one reading as a tab-separated line of key=value fields. The annunciator table fixes
 * both the names and their order in flags=.
 */
#include "cli/decodeline.h"

#include <array>
#include <utility>

namespace zrm::cli {

std::string neutralReadingLine(const MeterReading& r) {
    static constexpr std::array<std::pair<Symbol, const char*>, 9> kAnnunciators{{
        {Symbol::Auto, "auto"},
        {Symbol::Hold, "hold"},
        {Symbol::Relative, "relative"},
        {Symbol::Min, "min"},
        {Symbol::Max, "max"},
        {Symbol::LowBattery, "low_battery"},
        {Symbol::Diode, "diode"},
        {Symbol::Continuity, "continuity"},
        {Symbol::Remote, "remote"},
    }};
    std::string line = "reading=" + (r.overload ? std::string("0L") : r.valueText());
    line += "\tunit=" + r.prefix + r.unit;
    line += r.overload ? "\toverload=1" : "\toverload=0";
    line += r.ac ? "\tac=1" : "\tac=0";
    line += "\tflags=";
    // Puts a comma before every name but the first: with hold and max lit the field is
    // flags=hold,max, and with nothing lit it stays as an empty flags=.
    bool first = true;
    for (const auto& [symbol, name] : kAnnunciators)
        if (r.lit(symbol)) {
            line += first ? "" : ",";
            line += name;
            first = false;
        }
    return line + "\n";
}

} // namespace zrm::cli
