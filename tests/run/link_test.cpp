// The meter link over a real pseudo-terminal reached through a symbolic link,
// as a USB adapter is reached through its /dev/serial/by-id name: what the
// link says while no readings come, and the run that survives an unplug.
#include "base/startup.h"
#include "files/recorder.h"
#include "link/deviceaccess.h"
#include "link/linkwatch.h"
#include "meter/meterstate.h"
#include "run/acquisitionrun.h"
#include "sim/encoder.h"
#include "sim/pseudoterminal.h"
#include "tests/run/runfixture.h"
#include "tests/testmeter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "tests/eventwait.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using test::fileLines;
using test::waitFor;
using namespace std::chrono_literals;

class LinkHost : public RunHost {
  public:
    QStringList statuses; // every link status shown, "" when it was taken away
    QStringList messages;

    void showLinkStatus(const std::string& text) override {
        statuses << QString::fromStdString(text);
    }
    void message(const std::string& text) override { messages << QString::fromStdString(text); }
    void tooManyFiles() override { messages << QStringLiteral("Too many files!"); }
};

class LinkTest : public test::RunFixture<LinkHost> {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        link = home / "usb-Meter_Cable_0001-if00-port0";
        plug();
    }

    // A new pseudo-terminal behind the same link, as udev makes the link anew
    // when the adapter comes back.
    void plug() {
        openTerminal();
        fs::remove(link);
        fs::create_symlink(pty->slavePath(), link);
    }
    // The adapter is pulled: like udev, the link goes before the device. A
    // link left dangling could come alive again when a test running beside
    // this one opens a pseudo-terminal under the freed number.
    void unplug() {
        fs::remove(link);
        pty.reset();
    }

    QString device() const { return QString::fromStdString(link.string()); }

    void start(const std::string& ini = "") { begin(device(), ini); }
    void beforeBegin() override {
        // The schedule and the run time follow the same injected time.
        run->setMonotonicClock([this] { return MonotonicTime(now.time_since_epoch()); });
        run->setLinkClock([this] { return linkNow; });
        run->setLinkCheckInterval(5ms);
    }

    // Moves the link clock on and waits for the status that follows.
    QString statusAfter(std::chrono::milliseconds step) {
        const auto shown = host.statuses.size();
        linkNow += step;
        if (!waitFor([&] { return host.statuses.size() > shown; }))
            return QStringLiteral("(nothing)");
        return host.statuses.back();
    }
    // Moves the link clock on; true when the link says nothing new.
    bool quietAfter(std::chrono::milliseconds step) {
        const auto shown = host.statuses.size();
        linkNow += step;
        linkChecks(3);
        return host.statuses.size() == shown;
    }

    fs::path link;
    LinkWatch::Instant linkNow{std::chrono::hours(100)};
};

TEST_F(LinkTest, SaysWhatTheLinkIsDoingWhileNoReadingsCome) {
    start();
    ASSERT_EQ(host.statuses, QStringList{"Waiting for the meter on " + device() + "…"});
    const QString noData = "No data from the meter on " + device() +
                           " for %1 s — is it on, in RS-232 mode, and cabled?";

    EXPECT_TRUE(quietAfter(2900ms));
    EXPECT_EQ(statusAfter(100ms), noData.arg(3));
    EXPECT_TRUE(quietAfter(9s)) << "at most every 10 s";
    EXPECT_EQ(statusAfter(1s), noData.arg(13));

    send(1.5); // the first valid packet clears it and starts the recording
    EXPECT_EQ(host.statuses.back(), "");
    EXPECT_EQ(run->phase(), AcquisitionRun::Phase::Running);

    linkNow += 1s;
    const std::vector<std::uint8_t> noise(28, 0x5A); // at the wrong speed, say
    sendBytes(noise);
    EXPECT_EQ(statusAfter(2s),
              "Unreadable data from " + device() + " — check the baud rate and the cable");

    send(2); // recording went on all along
    EXPECT_EQ(host.statuses.back(), "");
    run->stop();
    const auto lines = fileLines(log(0));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 8), "1,\"\",\" 2");
    EXPECT_TRUE(host.messages.isEmpty());
}

TEST(LinkWatch, BytesThatNeverMakeAPacketAreTold) {
    using Trouble = LinkWatch::Trouble;
    const LinkWatch::Instant t0{};
    LinkWatch watch;
    watch.restart(t0);
    watch.bytesArrived(t0 + 1s);
    watch.validPacket(t0 + 1s); // those bytes were the packet
    auto notice = watch.check(t0 + 4s);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->trouble, Trouble::NoData);
    EXPECT_EQ(notice->silent, 3s);

    watch.bytesArrived(t0 + 5s);
    notice = watch.check(t0 + 6s);
    ASSERT_TRUE(notice) << "a new kind of trouble is told at once";
    EXPECT_EQ(notice->trouble, Trouble::Unreadable);
    EXPECT_FALSE(watch.check(t0 + 7s));
    notice = watch.check(t0 + 9s); // the bytes stopped too
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->trouble, Trouble::NoData);
    EXPECT_EQ(notice->silent, 8s);

    watch.restart(t0 + 20s); // reopened: the wait starts afresh
    EXPECT_FALSE(watch.check(t0 + 22s));
}

// While packets come the link is next looked at when the quiet limit since
// the last could have passed; a notice that stands is looked at each second.
TEST(LinkWatch, NoCheckBeforeANoticeCanBeDue) {
    const LinkWatch::Instant t0{};
    LinkWatch watch;
    watch.restart(t0);
    EXPECT_EQ(watch.secondsToNextCheck(t0), 3);
    watch.validPacket(t0 + 250ms);
    EXPECT_EQ(watch.secondsToNextCheck(t0 + 1s), 3); // 2.25 s to go
    EXPECT_EQ(watch.secondsToNextCheck(t0 + 3s), 1); // 0.25 s
    EXPECT_EQ(watch.secondsToNextCheck(t0 + 4s), 1); // past the limit
    ASSERT_TRUE(watch.check(t0 + 4s));
    EXPECT_EQ(watch.secondsToNextCheck(t0 + 4s), 1);
    watch.validPacket(t0 + 4500ms);
    EXPECT_EQ(watch.secondsToNextCheck(t0 + 5s), 3);
}

TEST_F(LinkTest, UnplugAndReplugContinueTheSameRecording) {
    start("vFileSize=3\nRTS=1\n"); // a pseudo-terminal has no modem lines: no matter
    for (double v : {1.0, 2.0, 3.0})
        send(v);

    unplug();
    ASSERT_TRUE(waitFor([&] { return run->reconnecting(); }));
    EXPECT_EQ(run->phase(), AcquisitionRun::Phase::Running);
    EXPECT_EQ(host.statuses.back(),
              "Meter disconnected from " + device() + " — reconnecting… (your recording is kept)");
    linkChecks(3); // tries against the missing link fail quietly
    EXPECT_TRUE(run->reconnecting());

    plug();
    ASSERT_TRUE(waitFor([&] { return !run->reconnecting(); }));
    EXPECT_EQ(host.statuses.back(), "Waiting for the meter on " + device() + "…");
    for (double v : {4.0, 5.0})
        send(v);
    EXPECT_EQ(host.statuses.back(), "");
    run->stop();

    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("; ").toStdString();
    const auto first = fileLines(log(0));
    ASSERT_EQ(first.size(), 4u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(first[i].substr(0, 8), std::to_string(i) + ",\"\",\" " + std::to_string(i + 1));
    const auto second = fileLines(log(1));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].substr(0, 8), "1,\"\",\" 5");
    EXPECT_EQ(state->stats.StatCount, 5);
    EXPECT_EQ(state->stats.StatMin, 1);
    EXPECT_EQ(state->stats.StatMax, 5);
}

// Each packet carries its own number as the reading, so the samples name the
// packets that were taken.
TEST_F(LinkTest, AfterAReconnectTheScheduleRunsOnFromTheFirstPacket) {
    config.interval = 2;
    start();
    send(1); // starts the recording
    send(2); // the first pass takes a sample
    now += 1s;
    send(3);
    now += 5s; // the program stalled: the schedule catches up, a sample a pass
    for (double v : {4.0, 5.0, 6.0, 7.0})
        send(v);

    unplug();
    ASSERT_TRUE(waitFor([&] { return run->reconnecting(); }));
    now += 9s;
    plug();
    ASSERT_TRUE(waitFor([&] { return !run->reconnecting(); }));
    send(8); // sampled at once, and the next one due 2 s on
    send(9);
    now += 1s;
    send(10);
    now += 1s;
    send(11);
    run->stop();

    const std::vector<double>& values = state->samples.SampleValues;
    const auto count = static_cast<std::size_t>(state->samples.FileRecordCount);
    ASSERT_LT(count, values.size());
    EXPECT_EQ(std::vector<double>(values.begin() + 1, values.begin() + 1 + count),
              (std::vector<double>{2, 4, 5, 6, 8, 11}));
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("; ").toStdString();
}

TEST_F(LinkTest, StopAndTheRunTimeEndTheWaitForAnUnpluggedMeter) {
    config.runTime = 5;
    start();
    send(1);
    unplug();
    ASSERT_TRUE(waitFor([&] { return run->reconnecting(); }));
    now += 6s; // no packet comes to test the run time
    ASSERT_TRUE(waitFor([&] { return run->phase() == AcquisitionRun::Phase::Idle; }));
    EXPECT_FALSE(run->reconnecting());
    EXPECT_TRUE(state->samples.LogFileClosed);
    EXPECT_EQ(host.statuses.back(), "");

    plug();
    ASSERT_TRUE(run->begin());
    send(1);
    unplug();
    ASSERT_TRUE(waitFor([&] { return run->reconnecting(); }));
    run->stop();
    EXPECT_FALSE(run->reconnecting());
    const auto shown = host.statuses.size();
    EXPECT_FALSE(run->watchingLink()) << "a stopped run does not reopen the port";
    plug();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.statuses.size(), shown);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join("; ").toStdString();
}

TEST_F(LinkTest, OpenFailuresNameTheirCause) {
    MeterLink other(lcdPacketProtocol()); // another program holding the port
    PortSettings port;
    port.device = device();
    QString error;
    ASSERT_TRUE(other.open(port, &error)) << error.toStdString();
    make();
    run->setPortOverride(device());
    EXPECT_FALSE(run->begin());
    other.close();
    unplug();
    EXPECT_FALSE(run->begin());
    EXPECT_EQ(host.messages,
              QStringList({"Cannot open the port " + device() +
                               ": another program is using the port; close it and try again",
                           "Cannot open the port " + device() +
                               ": there is no such device (is the meter's cable or USB adapter "
                               "plugged in?)"}));
    EXPECT_TRUE(host.statuses.isEmpty());
}

// An open refused with `error`; a lack of permission with what was found
// about the device's group and the user.
DeviceAccess refused(int error, std::string group = {}, bool groupMayUse = false,
                     std::string user = {}, bool groupListsUser = false,
                     bool loginHasGroup = false) {
    DeviceAccess access;
    access.error = error;
    access.group = std::move(group);
    access.groupMayUse = groupMayUse;
    access.user = std::move(user);
    access.groupListsUser = groupListsUser;
    access.loginHasGroup = loginHasGroup;
    return access;
}

TEST(DeviceAccess, PlainReasonsForAPortThatWillNotOpen) {
    struct Case {
        DeviceAccess access;
        const char* reason; // empty: the system's own text serves
    };
    const Case cases[] = {
        {refused(EACCES, "dialout", true, "ann"),
         "permission denied. Add your user to the group dialout, which owns the port: sudo "
         "usermod -aG dialout ann, then log out and log in again."},
        {refused(EACCES, "dialout", true, "ann", true),
         "permission denied. You are in the group dialout, which owns the port, but this login "
         "began before you were added: log out and log in again."},
        {refused(EACCES, "dialout", true),
         "permission denied. Add your user to the group dialout, which owns the port: sudo "
         "usermod -aG dialout $USER, then log out and log in again."},
        {refused(EACCES, "root", false, "ann"),
         "permission denied. Only the device's owner may open it; ask the administrator for "
         "access."},
        {refused(EACCES, "dialout", true, "ann", true, true), "permission denied."},
        {refused(ENOENT),
         "there is no such device (is the meter's cable or USB adapter plugged in?)"},
        {refused(EBUSY), "another program is using the port; close it and try again"},
        {refused(EIO), ""},
        {[] {
             DeviceAccess notTerminal;
             notTerminal.terminal = false;
             return notTerminal;
         }(),
         "it is not a serial port (a meter's port is a device such as /dev/ttyUSB0)"},
        {DeviceAccess{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainOpenReason(c.access).value_or(""), c.reason) << c.access.error;
}

} // namespace
} // namespace zrm
