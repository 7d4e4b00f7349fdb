/*
 * Runs the main window on a simulated meter, and in two tests on a broker too, to check what gets
 * published, what panel 1 says about it and where recordings end up. The fixture makes the folders
 * and starts the meter; a test then calls start() with its publishing settings and only afterwards
 * begin(), because start() creates the window whose button begin() clicks. Texts the window would
 * show the user collect in messages, so an empty list means that it reported nothing.
 */
#include "app/mainwindow.h"
#include "app/savecommand.h"
#include "base/inifile.h"
#include "base/startup.h"
#include "files/branding.h"
#include "meter/meterstate.h"
#include "publish/passwordfile.h"
#include "publish/publishsettings.h"
#include "sim/demometer.h"
#include "tests/app/programparts.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>

#include "tests/mqttbroker.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;

using test::TestBroker;
using test::TestSubscriber;
using test::waitFor;

class PublishWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(writeBrandingFile(home / "ZRM.inf", "Acme Meters", "acme.example"), "");
        QString error;
        meter.setInterval(std::chrono::milliseconds(20));
        ASSERT_TRUE(meter.start(&error)) << error.toStdString();
    }
    void TearDown() override {
        // The window goes before the folder that holds its settings and recordings.
        window.reset();
        fs::remove_all(home);
        fs::remove_all(brokerFolder);
    }

    // The publishing settings reach the window through ZRM.ini, so the file is written before
    // openMainWindow() sets up a context on that folder.
    void start(const PublishSettings& publish, bool demo = false) {
        const std::string ini = (home / "ZRM.ini").string();
        ASSERT_EQ(writePublishSettings(ini, publish), "");
        // Limits that fit the duty cycle, so no range error takes panel 1.
        ASSERT_EQ(IniFile(ini, "ZRM").writeText("vP_h", "100"), "");
        test::openMainWindow(home.string(), context, session, window);
        // Points into the session just made, so it is valid only until another start() replaces
        // that session.
        state = &session->state();
        window->setMessageHandler([this](const QString& text) { messages << text; });
        // Each run here replaces the last one without saving it.
        window->setUnsavedQuestion([] { return UnsavedAnswer::Discard; });
        if (demo)
            window->setDemoMode();
        ASSERT_TRUE(window->load());
        window->setPortOverride(meter.devicePath());
        window->setContinueTicked(true);
        window->setIntervalText(QStringLiteral("0"));
    }

    // The same button begins and stops a run, so the tests call this in pairs: the second click
    // stops what the first began.
    void begin() { window->findChild<QPushButton*>(QStringLiteral("btnWork"))->click(); }

    fs::path home = test::makeTempFolder("zrm-publish-window");
    fs::path brokerFolder = test::makeTempFolder("zrm-broker");
    DemoMeter meter{nullptr, "duty"};
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MeterSession> session;
    MeterState* state = nullptr;
    // Declared after the context and the session, so that it is destroyed before them.
    std::unique_ptr<MainWindow> window;
    QStringList messages;
};

TEST_F(PublishWindowTest, ARunPublishesItsSamplesAndPanel1ShowsTheBroker) {
    TestBroker broker(brokerFolder, "bench", "correct horse");
    broker.start();
    // Subscribed before the run begins, so that the first sample published is not missed.
    TestSubscriber subscriber(broker.port(), "lab/window", "bench", "correct horse");
    // The password is not among the settings given to start(); it has a file of its own, found
    // from the program folder.
    ASSERT_EQ(writePasswordFile(passwordFilePath(home.string()), "correct horse"), "");
    start({"127.0.0.1:" + std::to_string(broker.port()), "lab/window", "bench"});

    begin();
    const QString publishing = QStringLiteral("Publishing to 127.0.0.1:%1").arg(broker.port());
    ASSERT_TRUE(waitFor([&] { return window->panelText(1) == publishing; }))
        << window->panelText(1).toStdString();
    const auto* panel1 = window->findChild<QLabel*>(QStringLiteral("panel1"));
    EXPECT_EQ(
        panel1->toolTip(),
        QStringLiteral("Publishing to mqtt://bench@127.0.0.1:%1/lab/window").arg(broker.port()));
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= 3; }));
    // Readings flow: the link status has given way to the broker's state,
    // whichever of the two came first.
    EXPECT_EQ(window->panelText(1), publishing);
    begin(); // Stop
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The device is the host name, a colon and the last part of the port's path: on a host
    // "bench1", /dev/pts/5 gives "bench1:5".
    const std::string device = QSysInfo::machineHostName().toStdString() + ":" +
                               fs::path(meter.devicePath().toStdString()).filename().string();
    EXPECT_NE(subscriber.payloads().front().find("\"device\":\"" + device + "\""),
              std::string::npos)
        << subscriber.payloads().front();

    // The next run keeps the connection; panel 1 names the broker again.
    begin();
    // Checked at once, without waitFor(): the text must be back by the time the click returns,
    // with no new connection to wait for.
    EXPECT_EQ(window->panelText(1), publishing);
    begin();
}

TEST_F(PublishWindowTest, APasswordFileOthersCanReadIsNotUsedAndTheRunGoesOn) {
    const std::string passwordPath = passwordFilePath(home.string());
    ASSERT_EQ(writePasswordFile(passwordPath, "correct horse"), "");
    ::chmod(passwordPath.c_str(), 0644);
    // No broker is started for this test: the text expected below comes from the check of the
    // password file, not from a failed connection.
    start({"127.0.0.1:1", "lab/window", "bench"});
    begin();
    EXPECT_TRUE(window->panelText(1).startsWith(
        "Not publishing: " + QString::fromStdString(passwordPath) + " can be read by others"))
        << window->panelText(1).toStdString();
    // Two records show that the refusal to publish did not stop the recording.
    ASSERT_TRUE(waitFor([&] { return state->samples.FileRecordCount >= 2; }));
    begin();
}

// The demo with a broker configured and a user's unsaved recording in the
// data folder: its simulated readings go to neither.
TEST_F(PublishWindowTest, TheDemoPublishesNothingAndRecordsIntoAFolderOfItsOwn) {
    TestBroker broker(brokerFolder);
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/window");
    fs::create_directories(home / "data");
    // A header and no records: one line, which must still be the only one after the demo run.
    std::ofstream(home / "data" / "ZRM.000") << "\"ZRM log file!!!\"\r\n";
    std::ofstream(home / "data" / ".unsaved");
    start({"127.0.0.1:" + std::to_string(broker.port()), "lab/window", ""}, true);

    begin();
    const fs::path demo = home / "data" / "demo";
    // Four lines are the header and at least three records, so the demo has had readings to
    // publish by the time the subscriber's count is checked.
    ASSERT_TRUE(waitFor([&] { return test::fileLines(demo / "ZRM.000").size() >= 4; }));
    begin(); // Stop
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Looks for the port number alone, so that any wording that names this broker fails.
    EXPECT_FALSE(window->panelText(1).contains(QString::number(broker.port())))
        << window->panelText(1).toStdString();
    EXPECT_EQ(subscriber.count(), 0u);
    EXPECT_EQ(test::fileLines(home / "data" / "ZRM.000").size(), 1u);
    EXPECT_TRUE(fs::exists(home / "data" / ".unsaved"));

    window->saveCommand().setFileChooser(
        [this](const QString&) { return QString::fromStdString((home / "demo.000").string()); });
    window->findChild<QAction*>(QStringLiteral("menu_save"))->trigger();
    // At least four, not exactly: more records may have been written between the wait and Stop.
    EXPECT_GE(test::fileLines(home / "demo.000").size(), 4u);
    // Save takes the working file away, which shows that it saved the demo's recording and not the
    // user's.
    EXPECT_FALSE(fs::exists(demo / "ZRM.000"));
}

TEST_F(PublishWindowTest, PublishIsInTheOptionMenuAndRefusesDuringARun) {
    start({});
    QAction* item = window->findChild<QAction*>(QStringLiteral("menu_publish"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "P&ublish...");
    ASSERT_TRUE(window->run().begin()) << messages.join("; ").toStdString();
    item->trigger();
    // Comparing the whole list also proves that the refusal is the only message.
    EXPECT_EQ(messages, QStringList{"Please stop first!"});
    window->run().stop();
}

} // namespace
} // namespace zrm
