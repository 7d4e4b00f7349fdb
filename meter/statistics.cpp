/*
 * Keeps a running minimum, maximum and average of the readings and turns them into status bar
 * texts. An update first runs the reading through the counting and then formats the figures as
 * they stand. PrevUnitText steers the counting: a changed unit converts or clears the figures, and
 * only a reading in the unchanged unit is counted.
 */
#include "meter/statistics.h"

#include "base/numbertext.h"
#include "meter/units.h"

#include <limits>

namespace zrm {

namespace {

std::string panelValue(double value, bool overload, const std::string& unitText) {
    return (overload ? std::string("0L ") : formatMinMax(value)) + unitText;
}

} // namespace

void CountStatistics(Statistics& stats, const CurrentReading& reading) {
    const double value = reading.LastValue;
    if (reading.UnitText != stats.PrevUnitText) {
        // The count of 0 makes the next reading in this unit seed all three figures.
        if (stats.PrevUnitText.empty() || !SameQuantity(stats.PrevUnitText, reading.UnitText)) {
            stats.StatMin = stats.StatMax = stats.StatAverage = 0.0;
            stats.StatCount = 0;
        } else {
            // PrefixFactor trims the text it is given, so it gets copies. From mV to V the factor
            // is 0.001 / 1, and a minimum of 500 becomes 0.5.
            std::string from = stats.PrevUnitText;
            std::string to = reading.UnitText;
            const double factor = PrefixFactor(from) / PrefixFactor(to);
            stats.StatMin *= factor;
            stats.StatMax *= factor;
            stats.StatAverage *= factor;
        }
    } else if (stats.StatCount <= 0) {
        // Counting against the zeros of a reset would pin the minimum (or the
        // maximum) at 0 for a run of readings that never reach it.
        stats.StatMin = stats.StatMax = stats.StatAverage = value;
        stats.StatCount = 1;
    } else {
        // The count stops at its largest value rather than wrapping to negative.
        const double count = static_cast<double>(stats.StatCount) + 1;
        if (stats.StatCount < std::numeric_limits<std::int32_t>::max())
            ++stats.StatCount;
        if (value < stats.StatMin)
            stats.StatMin = value;
        if (value > stats.StatMax)
            stats.StatMax = value;
        // With two samples averaging 3, a third of 6 gives (2 * 3 + 6) / 3 = 4.
        stats.StatAverage = ((count - 1) * stats.StatAverage + value) / count;
    }
    if (stats.PrevUnitText != reading.UnitText)
        stats.PrevUnitText = reading.UnitText;
}

StatisticsPanels UpdateStatistics(Statistics& stats, const CurrentReading& reading) {
    CountStatistics(stats, reading);
    return statisticsPanels(stats, reading.UnitText);
}

StatisticsPanels statisticsPanels(const Statistics& stats, const std::string& unitText) {
    // The negated less-than makes a NaN show as overload too, which a plain >= would not.
    const bool maxOverload = !(stats.StatMax < kOverloadValue);
    return {"Min:" + panelValue(stats.StatMin, !(stats.StatMin < kOverloadValue), unitText),
            "Max:" + panelValue(stats.StatMax, maxOverload, unitText),
            "Average:" + panelValue(stats.StatAverage, maxOverload, unitText)};
}

// PrevUnitText stays, so a following reading in another unit still converts or clears these
// figures.
void ResetStatistics(Statistics& stats, double lastValue) {
    stats.StatMin = stats.StatMax = stats.StatAverage = lastValue;
    stats.StatCount = 1;
}

} // namespace zrm
