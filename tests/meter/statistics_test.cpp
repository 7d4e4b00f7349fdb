/*
 * Checks the running minimum, maximum and average of the readings and the panel texts built from
 * them. The fixture keeps one Statistics and one reading across calls, so the effect of update()
 * depends on the unit the call before it left behind. The same unit counts the sample, another
 * unit of the same quantity rescales what is stored, and a different quantity starts again.
 */
#include "meter/statistics.h"

#include <gtest/gtest.h>

namespace zrm {
namespace {

struct StatisticsFixture : ::testing::Test {
    Statistics stats;
    CurrentReading reading;

    StatisticsPanels update(double value, const char* unit) {
        reading.LastValue = value;
        reading.UnitText = unit;
        return UpdateStatistics(stats, reading);
    }

    // Setting the previous unit makes the start value count as the first sample. Without it the
    // next update would see a change of unit and reset, as FirstUpdateAfterStartUpResets shows.
    void start(double value, const char* unit) {
        ResetStatistics(stats, value);
        stats.PrevUnitText = unit;
    }
};

TEST_F(StatisticsFixture, CountsSamplesOfTheSameUnit) {
    start(1, "V");
    update(3, "V");
    const StatisticsPanels panels = update(2, "V");
    EXPECT_DOUBLE_EQ(stats.StatMin, 1);
    EXPECT_DOUBLE_EQ(stats.StatMax, 3);
    // (1 + 3 + 2) / 3 = 2, with the start value as one of the three samples.
    EXPECT_DOUBLE_EQ(stats.StatAverage, 2);
    EXPECT_EQ(stats.StatCount, 3);
    EXPECT_EQ(panels.min, "Min:1.0V");
    EXPECT_EQ(panels.max, "Max:3.0V");
    EXPECT_EQ(panels.average, "Average:2.0V");
}

TEST_F(StatisticsFixture, ConvertsWithinAQuantityWithoutCountingTheSample) {
    struct {
        const char* from;
        const char* to;
        double factor;
    } const cases[] = {{"V", "mV", 1000},
                       {"mV", "V", 0.001},
                       {"kohm", "Mohm", 0.001},
                       {"C", "F", 1.8},
                       {"F", "C", 1 / 1.8}};
    for (const auto& c : cases) {
        start(1, c.from);
        update(2, c.from);
        // The sample that brings the new unit only triggers the conversion. From V to mV the
        // stored 1, 2 and 1.5 become 1000, 2000 and 1500, the 99 leaves no trace and the count
        // stays 2.
        update(99, c.to);
        EXPECT_DOUBLE_EQ(stats.StatMin, 1 * c.factor) << c.from << c.to;
        EXPECT_DOUBLE_EQ(stats.StatMax, 2 * c.factor) << c.from << c.to;
        EXPECT_DOUBLE_EQ(stats.StatAverage, 1.5 * c.factor) << c.from << c.to;
        EXPECT_EQ(stats.StatCount, 2);
        // The new unit is remembered, so the next sample in it is counted normally.
        EXPECT_EQ(stats.PrevUnitText, c.to);
    }
}

TEST_F(StatisticsFixture, AnotherQuantityStartsAgainFromTheNextSample) {
    start(1, "V");
    update(3, "V");
    // The 50 that reveals the new quantity is dropped; the panels show zeros, already in Hz.
    const StatisticsPanels reset = update(50, "Hz");
    EXPECT_EQ(stats.StatCount, 0);
    EXPECT_EQ(reset.min, "Min:0.0Hz");
    EXPECT_EQ(reset.average, "Average:0.0Hz");

    // A run of positive readings must not keep the 0 of the reset as minimum.
    update(50, "Hz");
    EXPECT_DOUBLE_EQ(stats.StatMin, 50);
    EXPECT_DOUBLE_EQ(stats.StatMax, 50);
    EXPECT_DOUBLE_EQ(stats.StatAverage, 50);
    EXPECT_EQ(stats.StatCount, 1);
    const StatisticsPanels panels = update(70, "Hz");
    EXPECT_EQ(panels.min, "Min:50.0Hz");
    EXPECT_EQ(panels.max, "Max:70.0Hz");
    EXPECT_EQ(panels.average, "Average:60.0Hz");
}

TEST_F(StatisticsFixture, FirstUpdateAfterStartUpResets) {
    // Begin has set the statistics to the first reading, but no unit was
    // counted yet: that update resets, and the next sample counts as the first.
    ResetStatistics(stats, 5);
    update(-4, "V");
    EXPECT_EQ(stats.StatCount, 0);
    update(-4, "V");
    update(-6, "V");
    EXPECT_DOUBLE_EQ(stats.StatMin, -6);
    EXPECT_DOUBLE_EQ(stats.StatMax, -4);
    EXPECT_DOUBLE_EQ(stats.StatAverage, -5);
}

TEST_F(StatisticsFixture, PanelTexts) {
    // The values are minimum, maximum, average, count and unit. Texts keep at most four decimals
    // and at least one, and -0.00004 rounds to zero without keeping its sign.
    stats = {12345.678912, 2.5, -0.00004, 3, "V"};
    StatisticsPanels panels = statisticsPanels(stats, "V");
    EXPECT_EQ(panels.min, "Min:12345.6789V");
    EXPECT_EQ(panels.max, "Max:2.5V");
    EXPECT_EQ(panels.average, "Average:0.0V");

    // An average of 1 still shows as 0L, because an overload among the extremes makes it
    // meaningless.
    stats = {9999999999999.0, 9999999999999.0, 1, 3, "mA"};
    panels = statisticsPanels(stats, "mA");
    EXPECT_EQ(panels.min, "Min:0L mA");
    EXPECT_EQ(panels.max, "Max:0L mA");
    EXPECT_EQ(panels.average, "Average:0L mA");

    stats = {1, 99999999999999.0, 5, 3, "V"};
    panels = statisticsPanels(stats, "V");
    EXPECT_EQ(panels.min, "Min:1.0V");
    EXPECT_EQ(panels.average, "Average:0L V");
}

TEST_F(StatisticsFixture, StatusBarResetStartsFromTheLastValue) {
    start(1, "V");
    update(5, "V");
    update(3, "V");
    ResetStatistics(stats, 3);
    EXPECT_DOUBLE_EQ(stats.StatMin, 3);
    EXPECT_DOUBLE_EQ(stats.StatMax, 3);
    EXPECT_DOUBLE_EQ(stats.StatAverage, 3);
    // The reset value counts as one sample, so the following 7 gives (3 + 7) / 2 = 5.
    EXPECT_EQ(stats.StatCount, 1);
    update(7, "V");
    EXPECT_DOUBLE_EQ(stats.StatAverage, 5);
}

} // namespace
} // namespace zrm
