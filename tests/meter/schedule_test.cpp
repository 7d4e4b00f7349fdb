/*
 * Checks when a sample falls due and how the seconds typed as text are read, using made-up
 * monotonic times so that no test has to wait.
 */
#include "meter/samplingschedule.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zrm {
namespace {

using namespace std::chrono_literals;

TEST(SampleDue, FixedRateCatchesUpAfterAStall) {
    const MonotonicTime start = MonotonicTime{} + 86400s;
    // Despite its name, next holds the slot last taken: a sample is due once next plus the
    // interval is reached, and next then advances by one interval. At 17 s that yields 5, 10 and
    // 15.
    MonotonicTime next = start - 5s;
    EXPECT_TRUE(SampleDue(next, 5, start));
    EXPECT_EQ(next, start);
    EXPECT_FALSE(SampleDue(next, 5, start + 4s));
    EXPECT_TRUE(SampleDue(next, 5, start + 17s)); // a stall of three intervals
    EXPECT_TRUE(SampleDue(next, 5, start + 17s));
    EXPECT_TRUE(SampleDue(next, 5, start + 17s));
    EXPECT_FALSE(SampleDue(next, 5, start + 17s)); // caught up: next is 15 s
    EXPECT_EQ(next, start + 15s);

    MonotonicTime untouched = start;
    // An interval of zero or less is due at once, even before next, and leaves next alone.
    EXPECT_TRUE(SampleDue(untouched, 0, start - 100s));
    EXPECT_TRUE(SampleDue(untouched, -3, start));
    EXPECT_EQ(untouched, start);
}

TEST(SecondsBoxes, WholeNumbersAndRunTime) {
    EXPECT_EQ(wholeSecondsFromText(""), 0);
    EXPECT_EQ(wholeSecondsFromText("12"), 12);
    EXPECT_EQ(wholeSecondsFromText(" 7x"), 7);
    EXPECT_EQ(wholeSecondsFromText("99999999999"), 32767);

    const MonotonicTime start = MonotonicTime{} + 86400s;
    // The limit must be exceeded, not just met; zero or empty text means no limit.
    EXPECT_FALSE(runTimeReached(runTimeFromText("10"), start, start + 10s));
    EXPECT_TRUE(runTimeReached(runTimeFromText("10"), start, start + 11s));
    EXPECT_FALSE(runTimeReached(runTimeFromText("0"), start, start + 1000s));
    EXPECT_FALSE(runTimeReached(runTimeFromText(""), start, start + 1000s));
}

} // namespace
} // namespace zrm
