#pragma once

// A run over a real pseudo-terminal in a program folder of its own: packets
// written to the master side travel through the tty to the run's serial port
// and the recorder. Host is the test's RunHost, which keeps what it is told.

#include "base/appcontext.h"
#include "base/quantity.h"
#include "files/recorder.h"
#include "meter/meterstate.h"
#include "run/acquisitionrun.h"
#include "sim/encoder.h"
#include "sim/pseudoterminal.h"
#include "tests/eventwait.h"
#include "tests/support.h"
#include "tests/testmeter.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>

namespace zrm::test {

template <class Host> class RunFixture : public ::testing::Test {
  protected:
    void SetUp() override { home = makeTempFolder("zrm-run"); }
    void TearDown() override {
        run.reset();
        recorder.reset();
        std::filesystem::remove_all(home);
    }

    void openTerminal() {
        std::string reason;
        auto opened = PseudoTerminal::open(&reason);
        ASSERT_TRUE(opened) << reason;
        pty = std::make_unique<PseudoTerminal>(std::move(*opened));
    }

    // A run on the program folder's settings, not begun.
    void make() {
        context = std::make_unique<AppContext>();
        state = std::make_unique<MeterState>(MeterState{*context});
        initialise(*state, home.string());
        recorder = std::make_unique<Recorder>(*state, host);
        run = std::make_unique<AcquisitionRun>(*state, *recorder, host);
        run->setConfig(config);
    }

    // Writes ini (without its section line) as the settings file, makes the
    // run for volts from -10 to 10 V on device with the test's wall clock,
    // and begins it.
    void begin(const QString& device, const std::string& ini) {
        if (!ini.empty())
            std::ofstream(home / "ZRM.ini") << "[ZRM]\n" << ini;
        make();
        QuantitySettings& volts = state->context.settings.of(Quantity::Voltage);
        volts.LimitUnit = "V";
        volts.LimitLow = -10;
        volts.LimitHigh = 10;
        run->setPortOverride(device);
        run->setClock([this] { return SampleTime{Instant(now.time_since_epoch()), now}; });
        beforeBegin();
        ASSERT_TRUE(run->begin()) << host.messages.join("; ").toStdString();
    }
    // The clocks of a fixture's own, set just before the run begins.
    virtual void beforeBegin() {}

    // Sends one packet and waits until the run has taken it.
    void send(double value, std::int32_t flags = lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Dc)) {
        sendBytes(encodePacket(displayForValue(value, flags)));
    }
    void sendBytes(std::span<const std::uint8_t> bytes) {
        ASSERT_EQ(writeAll(pty->masterFd(), bytes), WriteOutcome::Written);
        ASSERT_TRUE(waitFor([&] { return pty->unreadBytes() == 0; }));
        QCoreApplication::processEvents();
    }

    // Lets the run check its link `checks` more times.
    void linkChecks(int checks) {
        int seen = 0;
        const auto counting =
            QObject::connect(run.get(), &AcquisitionRun::linkChecked, [&seen] { ++seen; });
        EXPECT_TRUE(waitFor([&] { return seen >= checks; })) << seen << " link checks";
        QObject::disconnect(counting);
    }

    std::filesystem::path log(int n) const {
        char name[16];
        std::snprintf(name, sizeof name, "ZRM.%03d", n);
        return home / "data" / name;
    }

    std::filesystem::path home;
    std::unique_ptr<PseudoTerminal> pty;
    Host host;
    RunConfig config{true, true, 0, 0};
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MeterState> state;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<AcquisitionRun> run;
    DateTime now = at(2026, 12, 5, 15, 4, 5);
};

} // namespace zrm::test
