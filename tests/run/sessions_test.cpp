// Two meters in one process: two sessions on two pseudo-terminals share the
// program's context and nothing else.
#include "base/appcontext.h"
#include "base/startup.h"
#include "files/datafolderlock.h"
#include "run/metersession.h"
#include "sim/encoder.h"
#include "sim/pseudoterminal.h"

#include "tests/eventwait.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using test::fileLines;
using test::waitFor;

// A session with a meter of its own on a pseudo-terminal, recording every
// packet, and what its run told.
struct Bench {
    // host is declared before session, so it is built first and is still alive while the session
    // is being destroyed.
    Bench(AppContext& context, const std::string& name, const std::string& folder)
        : session(context, name, folder) {
        std::string reason;
        auto opened = PseudoTerminal::open(&reason);
        EXPECT_TRUE(opened) << reason;
        meter = std::make_unique<PseudoTerminal>(std::move(*opened));
        session.showIn(host);
        // The run opens the slave end of this bench's own terminal, while send() writes to the
        // master end. The override has to be in place before begin().
        session.run().setPortOverride(QString::fromStdString(meter->slavePath()));
        session.run().setConfig({true, true, 0, 0});
        // The lambda holds this, so a Bench must stay where it was built. With the session as
        // context object, the connection ends when the session does.
        QObject::connect(&session.run(), &AcquisitionRun::sampleRecorded, &session,
                         [this](const SessionSample& sample) { samples.push_back(sample); });
    }

    // Sends a reading and waits until the run has taken it.
    void send(double value, std::int32_t unit) {
        const std::size_t before = samples.size();
        // The packet that takes a run from Waiting to Running yields no sample, so waiting for
        // samples to grow would time out on it. Phase and count are both read before the write,
        // because afterwards they may already have changed.
        const bool first = session.run().phase() == AcquisitionRun::Phase::Waiting;
        ASSERT_EQ(writeAll(meter->masterFd(), encodePacket(displayForValue(value, unit))),
                  WriteOutcome::Written);
        ASSERT_TRUE(waitFor([&] {
            return first ? session.run().phase() == AcquisitionRun::Phase::Running
                         : samples.size() > before;
        }));
    }

    struct Host : RunHost {
        void message(const std::string& text) override { messages.push_back(text); }
        std::vector<std::string> messages;
    } host;
    MeterSession session;
    std::unique_ptr<PseudoTerminal> meter;
    std::vector<SessionSample> samples;
};

class TwoSessions : public ::testing::Test {
  protected:
    void SetUp() override {
        home = test::makeTempFolder("zrm-sessions");
        initialiseContext(context, home.string());
        context.settings.of(Quantity::Voltage).LimitUnit = "V";
        // Voltage and current both get the range -100 to 100, which holds every value sent below,
        // 1 to 5 and 10 to 30.
        context.settings.of(Quantity::Voltage).LimitLow =
            context.settings.of(Quantity::Current).LimitLow = -100;
        context.settings.of(Quantity::Voltage).LimitHigh =
            context.settings.of(Quantity::Current).LimitHigh = 100;
    }
    // The benches are locals of the test body, so their sessions are gone before the folder is
    // removed.
    void TearDown() override { fs::remove_all(home); }

    fs::path home;
    AppContext context;
};

TEST_F(TwoSessions, EachRecordsIntoItsOwnFolderAndTouchesNothingOfTheOther) {
    const fs::path voltsFolder = home / "data";
    // This folder lies inside the volts folder, so the locks must tell a folder from its parent.
    const fs::path ampsFolder = home / "data" / "A2";
    Bench volts(context, kFirstMeterName, {});
    Bench amps(context, "A2", ampsFolder.string());
    ASSERT_TRUE(volts.session.run().begin()) << volts.host.messages.front();
    ASSERT_TRUE(amps.session.run().begin()) << amps.host.messages.front();

    // The packets of the two meters interleave.
    const std::int32_t dcVolts = lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Dc);
    const std::int32_t milliamps =
        lcdFlag(LcdBit::Milli) | lcdFlag(LcdBit::Ampere) | lcdFlag(LcdBit::Dc);
    volts.send(1, dcVolts); // starts the recording, records nothing
    // The first packet only starts this run too: three packets leave two samples here, and five
    // leave four on the volts side.
    amps.send(10, milliamps);
    for (double v : {2.0, 3.0, 4.0})
        volts.send(v, dcVolts);
    amps.send(20, milliamps);
    volts.send(5, dcVolts);
    amps.send(30, milliamps);

    // Both folders are held, each by its own session, and a third session on
    // one of them is turned away before it touches anything.
    for (const fs::path& folder : {voltsFolder, ampsFolder}) {
        const auto holder = DataFolderLock::holder(folder.string());
        ASSERT_TRUE(holder) << folder;
        // Both sessions live in this process, so the same pid is expected for both folders.
        EXPECT_EQ(holder->pid, ::getpid());
    }
    Bench intruder(context, "X3", ampsFolder.string());
    EXPECT_FALSE(intruder.session.run().begin());
    ASSERT_EQ(intruder.host.messages.size(), 1u);
    EXPECT_NE(intruder.host.messages[0].find(ampsFolder.string() + " is in use"), std::string::npos)
        << intruder.host.messages[0];

    volts.session.run().stop();
    amps.session.run().stop();

    const auto voltLines = fileLines(voltsFolder / "ZRM.000");
    const auto ampLines = fileLines(ampsFolder / "ZRM.000");
    // One leading line and four records; the amps file has one and two. The loops below start at 1
    // to pass over the leading line, which carries no reading.
    ASSERT_EQ(voltLines.size(), 5u);
    ASSERT_EQ(ampLines.size(), 3u);
    for (std::size_t i = 1; i < voltLines.size(); ++i)
        EXPECT_NE(voltLines[i].find("\"V\""), std::string::npos) << voltLines[i];
    for (std::size_t i = 1; i < ampLines.size(); ++i)
        EXPECT_NE(ampLines[i].find("\"mA\""), std::string::npos) << ampLines[i];
    EXPECT_FALSE(fs::exists(voltsFolder / "ZRM.001"));

    const MeterState& v = volts.session.state();
    const MeterState& a = amps.session.state();
    EXPECT_EQ(v.name, "M1");
    EXPECT_EQ(a.name, "A2");
    EXPECT_EQ(v.samples.FileRecordCount, 4);
    EXPECT_EQ(a.samples.FileRecordCount, 2);
    // Recorded values count from index 1: packets 2, 3, 4 and 5 fill places 1 to 4, so the last
    // one sits at the record count.
    EXPECT_EQ(v.samples.SampleValues[4], 5);
    EXPECT_EQ(a.samples.SampleValues[2], 30);
    // The starting packet counts in the statistics although it is not recorded: the minimum is 1,
    // while the lowest recorded value is 2. On the amps side it is 10 against 20.
    EXPECT_EQ(v.stats.StatMin, 1);
    EXPECT_EQ(v.stats.StatMax, 5);
    EXPECT_EQ(a.stats.StatMin, 10);
    EXPECT_EQ(a.stats.StatMax, 30);
    EXPECT_EQ(v.reading.UnitText, "V");
    EXPECT_EQ(a.reading.UnitText, "mA");

    // Every sample names the session it came from.
    ASSERT_EQ(volts.samples.size(), 4u);
    ASSERT_EQ(amps.samples.size(), 2u);
    // The address of the session's state is compared, not its name.
    for (const SessionSample& s : volts.samples)
        EXPECT_EQ(s.meter, &v);
    for (const SessionSample& s : amps.samples)
        EXPECT_EQ(s.meter, &a);
    // The refusal of the third session was told to that session's host alone.
    EXPECT_TRUE(volts.host.messages.empty());
    EXPECT_TRUE(amps.host.messages.empty());
}

} // namespace
} // namespace zrm
