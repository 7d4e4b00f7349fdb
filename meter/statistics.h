#pragma once

#include "meter/meterstate.h"

#include <string>

namespace zrm {

// Texts of status bar panels 2, 3 and 4, such as "Min:1.0V", "Max:0L V" and
// "Average:2.5V".
struct StatisticsPanels {
    std::string min, max, average;
};

// Counts LastValue into the statistics, or, when UnitText differs from the
// unit counted last, converts them into UnitText (same quantity) or starts
// them again (another quantity) without counting this sample. The first
// sample counted after a start sets minimum, maximum and average to itself.
StatisticsPanels UpdateStatistics(Statistics& stats, const CurrentReading& reading);

// The counting of UpdateStatistics without the panel texts, for a reader that
// counts a million records and writes the panels once at the end.
void CountStatistics(Statistics& stats, const CurrentReading& reading);

// The panel texts of the statistics as they stand, in unitText. Values at or
// above the overload marker read "0L "; the average follows the maximum.
StatisticsPanels statisticsPanels(const Statistics& stats, const std::string& unitText);

// The status bar reset: the statistics start again from lastValue as one
// counted sample. The panels show it at the next update.
void ResetStatistics(Statistics& stats, double lastValue);

} // namespace zrm
