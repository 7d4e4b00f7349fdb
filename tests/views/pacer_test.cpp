/*
 * Checks that a Pacer spaces out the runs of its action. The table test scripts timed steps, and
 * runsOf plays each script on a manual clock, so no real time has to pass. It notes when each run
 * came and whether it came inside a step or from the clock's alarm, so a comparison with the
 * expected list fixes both the moment and the trigger. The last test uses the system's clock and
 * really waits.
 */
#include "views/pacer.h"

#include "tests/eventwait.h"
#include "tests/manualclock.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zrm {
namespace {

using std::chrono::milliseconds;

// What a test does to the pacer at a time, in milliseconds from the start.
enum class Op { Ask, RunNow, Cancel, Settle };
// Times count from the start of the script and must not go down from step to step, as the clock is
// moved on by the difference.
struct Step {
    qint64 at;
    Op op;
};

const char* name(Op op) {
    switch (op) {
    case Op::Ask:
        return "ask";
    case Op::RunNow:
        return "runNow";
    case Op::Cancel:
        return "cancel";
    case Op::Settle:
        return "settle";
    }
    return "";
}

// Runs the steps on a manual clock and lists the runs as "time cause": the
// step the run came inside, or "alarm" for one that came on its own.
std::vector<std::string> runsOf(milliseconds every, milliseconds grace, Pacer::Ends ends,
                                const std::vector<Step>& steps) {
    test::ManualClock clock;
    const qint64 start = clock.nowMs();
    // The action reads this through a reference when it runs, so it has to name the step before
    // the pacer is called and go back to "alarm" right after.
    const char* cause = "alarm";
    std::vector<std::string> runs;
    Pacer pacer(
        clock, every, [&] { runs.push_back(std::to_string(clock.nowMs() - start) + " " + cause); },
        grace, ends);
    for (const Step& step : steps) {
        // The clock moves before the step acts: a waiting run that falls due on the way comes
        // inside this call and is listed as an alarm.
        clock.advance(start + step.at - clock.nowMs());
        cause = name(step.op);
        switch (step.op) {
        case Op::Ask:
            pacer.request();
            break;
        case Op::RunNow:
            pacer.runNow();
            break;
        case Op::Cancel:
            pacer.cancel();
            break;
        case Op::Settle:
            pacer.settled();
            break;
        }
        cause = "alarm";
    }
    // Gives a run still waiting after the last step time to come: 5000 ms for an interval of 500
    // ms without a grace.
    clock.advance(10 * (every + grace).count());
    return runs;
}

TEST(Pacer, RunsAtMostOnceAnInterval) {
    using Runs = std::vector<std::string>;
    constexpr auto ask = Op::Ask;
    const milliseconds none{0};
    const auto withAction = Pacer::Ends::WithAction;
    const auto whenSettled = Pacer::Ends::WhenSettled;
    const struct {
        const char* what;
        milliseconds every, grace;
        Pacer::Ends ends;
        std::vector<Step> steps;
        // With an interval of 200 ms and whenSettled, the ask at 300 waits because the run at 0 is
        // unsettled. The settle at 350 lets the ask at 360 run at once, and the ask at 400 waits
        // until 360 + 200 = 560, so the interval counts from the run and not from the settle.
        Runs runs;
    } cases[] = {
        {"at once, inside the ask, when the interval has passed",
         milliseconds(500),
         none,
         withAction,
         {{0, ask}, {500, ask}, {1700, ask}},
         {"0 ask", "500 ask", "1700 ask"}},
        {"asks within the interval make one run at its end",
         milliseconds(500),
         none,
         withAction,
         {{0, ask}, {1, ask}, {200, ask}, {499, ask}, {700, ask}},
         {"0 ask", "500 alarm", "1000 alarm"}},
        {"a later ask after the interval takes the waiting run along",
         milliseconds(500),
         milliseconds(300),
         withAction,
         {{0, ask}, {100, ask}, {600, ask}},
         {"0 ask", "600 ask"}},
        {"with no later ask the run comes a grace after the interval",
         milliseconds(500),
         milliseconds(300),
         withAction,
         {{0, ask}, {100, ask}, {400, ask}},
         {"0 ask", "800 alarm"}},
        {"asks while the work of a run is unsettled are taken along",
         milliseconds(200),
         none,
         whenSettled,
         {{0, ask}, {300, ask}, {350, Op::Settle}, {360, ask}, {380, Op::Settle}, {400, ask}},
         {"0 ask", "360 ask", "560 alarm"}},
        {"a run the alarm brought is unsettled too",
         milliseconds(200),
         none,
         whenSettled,
         {{0, ask}, {100, Op::Settle}, {150, ask}, {250, ask}},
         {"0 ask", "200 alarm"}},
        {"cancel forgets the waiting run",
         milliseconds(500),
         none,
         withAction,
         {{0, ask}, {100, ask}, {200, Op::Cancel}, {600, ask}},
         {"0 ask", "600 ask"}},
        {"runNow runs at once, drops the waiting run and starts a new interval",
         milliseconds(500),
         none,
         withAction,
         {{0, ask}, {100, ask}, {300, Op::RunNow}, {400, ask}},
         {"0 ask", "300 runNow", "800 alarm"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runsOf(c.every, c.grace, c.ends, c.steps), c.runs) << c.what;
}

// On the system's clock a waiting run comes by itself once the interval has
// passed.
TEST(Pacer, TheSystemClockWakesAWaitingRun) {
    int runs = 0;
    Pacer pacer(PaceClock::system(), milliseconds(50), [&runs] { ++runs; });
    QElapsedTimer since;
    pacer.request();
    since.start();
    // The first ask ran inside its own call; this one falls within the 50 ms and has to wait for
    // the clock.
    pacer.request();
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(test::waitFor([&runs] { return runs == 2; }));
    // The pacer reads a clock that moves in steps of a few milliseconds.
    EXPECT_GE(since.elapsed(), 50 - 10);
}

} // namespace
} // namespace zrm
