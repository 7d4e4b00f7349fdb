// The main window over a real pseudo-terminal: a recording of several parts
// survives a Begin that records nothing, and is never thrown away without the
// user's word, neither by Begin nor by the end of the program.
#include "app/mainwindow.h"
#include "app/savecommand.h"
#include "base/startup.h"
#include "files/branding.h"
#include "files/recorder.h"
#include "files/savepaths.h"
#include "meter/meterstate.h"
#include "sim/demometer.h"
#include "sim/encoder.h"
#include "sim/pseudoterminal.h"
#include "tests/app/programparts.h"
#include "views/listwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include "tests/eventwait.h"
#include "tests/recorderprocess.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using test::fileText;
using test::waitFor;

// Everything of a recording that a Begin must not touch before its first packet.
struct RecordingSnapshot {
    std::vector<double> values;
    std::vector<DateTime> times;
    std::int32_t fileRecordCount = 0;
    std::int16_t logFileNumber = 0;
    bool unsaved = false;
    double statMin = 0, statMax = 0, statAverage = 0;
    std::int32_t statCount = 0;
    std::vector<QString> listCells;
    std::map<std::string, std::string> files;

    bool operator==(const RecordingSnapshot&) const = default;
};

class RecordingSafetyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home = test::makeTempFolder("zrm-safety");
        ASSERT_EQ(writeBrandingFile(home / "ZRM.inf", "Acme Meters", "acme.example"), "");
        // Three records a part, volts in V.
        std::ofstream(home / "ZRM.ini")
            << "[ZRM]\nvFileSize=3\nV=1\nvV_l=-10\nvV_h=10\nReconnect=0\n";
        std::string reason;
        auto opened = PseudoTerminal::open(&reason);
        ASSERT_TRUE(opened) << reason;
        pty = std::make_unique<PseudoTerminal>(std::move(*opened));
        openWindow();
    }
    void TearDown() override {
        window.reset();
        fs::remove_all(home);
    }

    // A window as the program starts it on the folder.
    void openWindow() {
        test::openMainWindow(home.string(), context, session, window);
        state = &session->state();
        window->setMessageHandler([this](const QString& text) { messages << text; });
        window->setUnsavedQuestion([this] {
            ++questions;
            return answer;
        });
        window->saveCommand().setFileChooser([this](const QString&) {
            ++fileDialogs;
            return chosen;
        });
        ASSERT_TRUE(window->load());
        window->setPortOverride(QString::fromStdString(pty->slavePath()));
        window->setContinueTicked(true);
        window->setIntervalText(QStringLiteral("0"));
        QObject::connect(&window->run(), &AcquisitionRun::sampleRecorded, [this] { ++recorded; });
    }

    QPushButton* work() { return window->findChild<QPushButton*>(QStringLiteral("btnWork")); }
    AcquisitionRun::Phase phase() { return window->run().phase(); }

    // One packet on the line; returns once the run has taken it.
    void send(double value) {
        const int before = recorded;
        const auto wasPhase = phase();
        const Packet packet =
            encodePacket(displayForValue(value, lcdFlag(LcdBit::Volt) | lcdFlag(LcdBit::Dc)));
        ASSERT_EQ(writeAll(pty->masterFd(), packet), WriteOutcome::Written);
        ASSERT_TRUE(waitFor([&] {
            return wasPhase == AcquisitionRun::Phase::Waiting ? phase() != wasPhase
                                                              : recorded > before;
        }));
    }

    // Begin, the first packet, then one record per value, and Stop.
    void recordRun(const std::vector<double>& values) {
        work()->click();
        ASSERT_EQ(phase(), AcquisitionRun::Phase::Waiting);
        send(0.5);
        ASSERT_EQ(phase(), AcquisitionRun::Phase::Running);
        for (double v : values)
            send(v);
        work()->click();
        ASSERT_EQ(phase(), AcquisitionRun::Phase::Idle);
    }

    // Seven records in ZRM.000 to ZRM.002.
    void recordSevenInThreeParts() {
        recordRun({1.1, 1.2, 1.3, 2.1, 2.2, 2.3, 3.1});
        ASSERT_EQ(state->samples.LogFileNumber, 2);
    }

    RecordingSnapshot snapshot() const {
        RecordingSnapshot s;
        const Samples& samples = state->samples;
        s.values = samples.SampleValues;
        s.times = samples.SampleTimes;
        s.fileRecordCount = samples.FileRecordCount;
        s.logFileNumber = samples.LogFileNumber;
        s.unsaved = samples.RecordingUnsaved;
        s.statMin = state->stats.StatMin;
        s.statMax = state->stats.StatMax;
        s.statAverage = state->stats.StatAverage;
        s.statCount = state->stats.StatCount;
        const ListWindow* list = window->listWindow();
        for (int row = 0; row < list->rowCount(); ++row)
            for (int column = 0; column < 3; ++column)
                s.listCells.push_back(list->cellText(row, column));
        for (const auto& entry : fs::directory_iterator(home / "data"))
            if (isWorkingLogFileName(entry.path().filename().string()))
                s.files[entry.path().filename().string()] = fileText(entry.path());
        return s;
    }

    // The records (lines after the header) of base.000, base.001, ...
    std::vector<std::string> savedRecords(const fs::path& base) const {
        std::vector<std::string> records;
        for (int n = 0;; ++n) {
            const fs::path part = numberedPartPath(base.string(), n);
            if (!fs::exists(part))
                return records;
            const auto lines = test::splitLines(fileText(part));
            records.insert(records.end(), lines.begin() + 1, lines.end());
        }
    }

    fs::path home;
    std::unique_ptr<PseudoTerminal> pty;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MeterSession> session;
    MeterState* state = nullptr;
    std::unique_ptr<MainWindow> window;
    QStringList messages;
    UnsavedAnswer answer = UnsavedAnswer::Discard;
    int questions = 0;
    QString chosen;
    int fileDialogs = 0;
    int recorded = 0;
};

TEST_F(RecordingSafetyTest, ABeginThatRecordsNothingLeavesTheLastRecordingWhole) {
    recordSevenInThreeParts();
    RecordingSnapshot before = snapshot();
    ASSERT_EQ(before.files.size(), 3u);
    ASSERT_EQ(before.fileRecordCount, 1);

    // Begin and Stop before any packet. The first Begin asks, and Discard
    // gives the recording up, which the following Begins therefore do not
    // ask about again; its files, list, graph and statistics stay.
    work()->click();
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Waiting);
    work()->click();
    before.unsaved = false;
    EXPECT_TRUE(snapshot() == before) << "Begin + Stop";

    // Begin on a port that has vanished.
    window->setPortOverride(QStringLiteral("/dev/zrm-vanished"));
    work()->click();
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Idle);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("/dev/zrm-vanished")) << messages[0].toStdString();
    EXPECT_TRUE(snapshot() == before) << "Begin on a missing port";

    // Begin, then the line goes away before the first packet.
    window->setPortOverride(QString::fromStdString(pty->slavePath()));
    work()->click();
    ASSERT_EQ(phase(), AcquisitionRun::Phase::Waiting);
    pty.reset();
    ASSERT_TRUE(waitFor([&] { return phase() == AcquisitionRun::Phase::Idle; }));
    EXPECT_TRUE(snapshot() == before) << "port lost before the first packet";
    EXPECT_EQ(questions, 1);
}

// Begin, Discard, no packet comes, Quit: the recording was given up once, for
// this program and the next one on the folder.
TEST_F(RecordingSafetyTest, ARecordingDiscardedAtBeginIsNotAskedAboutAgain) {
    window->show();
    recordRun({1.5, 2.5});
    work()->click();
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(phase(), AcquisitionRun::Phase::Waiting);
    window->close();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(window->isVisible());

    openWindow();
    EXPECT_FALSE(state->samples.RecordingUnsaved);
    EXPECT_EQ(window->panelText(1), QString());
    work()->click();
    EXPECT_EQ(questions, 1) << "the new window asked";
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Waiting);
    work()->click();
}

// A recorder killed in the middle of a recording of several parts: the next
// window says the recording is there, Begin asks before replacing it, and
// Save keeps every record.
TEST_F(RecordingSafetyTest, ARecordingLeftByAKilledRecorderIsAnnouncedAskedAboutAndSaved) {
    DemoMeter meter(nullptr, "volts");
    meter.setInterval(std::chrono::milliseconds(20));
    QString error;
    ASSERT_TRUE(meter.start(&error)) << error.toStdString();
    std::vector<std::string> recorded;
    {
        test::RecorderProcess recorder(home, meter.devicePath());
        ASSERT_TRUE(recorder.waitForRecords(1)) << recorder.errors().toStdString();
        // The folder is the recorder's: this window neither claims its
        // recording nor can begin one there.
        openWindow();
        EXPECT_FALSE(state->samples.RecordingUnsaved);
        work()->click();
        EXPECT_EQ(phase(), AcquisitionRun::Phase::Idle);
        EXPECT_EQ(questions, 0);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("process %1").arg(recorder.pid())))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("--home")) << messages[0].toStdString();

        // Past the first part: three records a part.
        ASSERT_TRUE(
            waitFor([&] { return test::fileLines(home / "data" / "ZRM.001").size() >= 2; }));
        recorder.kill();
        for (int n = 0; fs::exists(numberedPartPath((home / "data" / "ZRM").string(), n)); ++n) {
            const auto lines =
                test::fileLines(numberedPartPath((home / "data" / "ZRM").string(), n));
            recorded.insert(recorded.end(), lines.begin() + 1, lines.end());
        }
    }
    ASSERT_GE(recorded.size(), 4u);

    messages.clear();
    openWindow();
    EXPECT_TRUE(window->panelText(1).startsWith("An unsaved recording is in"))
        << window->panelText(1).toStdString();
    answer = UnsavedAnswer::Cancel;
    work()->click();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Idle);

    chosen = QString::fromStdString((home / "kept.000").string());
    window->findChild<QAction*>(QStringLiteral("menu_save"))->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(savedRecords(home / "kept"), recorded);
    EXPECT_FALSE(fs::exists(home / "data" / "ZRM.000"));

    // Saved: neither this window nor the next asks or says anything more.
    work()->click();
    EXPECT_EQ(questions, 1);
    work()->click();
    openWindow();
    EXPECT_FALSE(state->samples.RecordingUnsaved);
    EXPECT_EQ(window->panelText(1), QString());
}

TEST_F(RecordingSafetyTest, BeginAsksOnlyAboutAnUnsavedRecordingAndFollowsTheAnswer) {
    work()->click(); // nothing recorded yet: no question
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Waiting);
    work()->click();

    recordSevenInThreeParts();
    const RecordingSnapshot recording = snapshot();

    answer = UnsavedAnswer::Cancel;
    work()->click();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Idle);
    EXPECT_EQ(work()->text(), "Begin");
    EXPECT_TRUE(snapshot() == recording);

    // Save, but the file dialog is cancelled: no Begin.
    answer = UnsavedAnswer::Save;
    work()->click();
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Idle);
    EXPECT_TRUE(snapshot() == recording);

    // Save under a name: the recording is kept, then the run begins.
    chosen = QString::fromStdString((home / "first.dat").string());
    work()->click();
    EXPECT_EQ(questions, 3);
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Waiting);
    EXPECT_EQ(savedRecords(home / "first").size(), 7u);
    send(0.5);
    send(4.0);
    work()->click();

    // Discard: the next recording replaces this one.
    answer = UnsavedAnswer::Discard;
    work()->click();
    EXPECT_EQ(questions, 4);
    EXPECT_EQ(fileDialogs, 2);
    send(0.5);
    send(5.0);
    work()->click();
    const auto lines = test::splitLines(fileText(home / "data" / "ZRM.000"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with("1,\"\",\" 5\",\"V\"")) << lines[1];

    // Once saved, Begin asks nothing.
    chosen = QString::fromStdString((home / "second.dat").string());
    window->findChild<QAction*>(QStringLiteral("menu_save"))->trigger();
    work()->click();
    EXPECT_EQ(questions, 4);
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Waiting);
}

TEST_F(RecordingSafetyTest, ClosingAsksOnlyAboutAnUnsavedRecordingAndStopsTheRunFirst) {
    window->show();
    window->close(); // nothing recorded: closes without a question
    EXPECT_EQ(questions, 0);
    EXPECT_FALSE(window->isVisible());

    window->show();
    work()->click();
    send(0.5);
    send(1.5);
    send(2.5);

    answer = UnsavedAnswer::Cancel;
    window->close();
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Running);
    send(3.5);

    // Save with the file dialog cancelled: the window stays, the run has
    // been stopped for the copy and its file is whole.
    answer = UnsavedAnswer::Save;
    window->close();
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Idle);
    EXPECT_TRUE(state->samples.LogFileClosed);

    answer = UnsavedAnswer::Discard;
    window->close();
    EXPECT_EQ(questions, 3);
    EXPECT_FALSE(window->isVisible());
    // The working files stay, complete, for the user to open.
    const auto lines = test::splitLines(fileText(home / "data" / "ZRM.000"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[3].starts_with("3,\"\",\" 3.5\",\"V\"")) << lines[3];
}

TEST_F(RecordingSafetyTest, SaveAtCloseStopsTheRunAndKeepsEveryRecord) {
    window->show();
    work()->click();
    for (double v : {0.5, 1.5, 2.5, 3.5, 4.5})
        send(v);
    ASSERT_EQ(state->samples.LogFileNumber, 1);
    // Without "Continue" a stopped run leaves its file open.
    window->setContinueTicked(false);

    answer = UnsavedAnswer::Save;
    chosen = QString::fromStdString((home / "run.000").string());
    window->close();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(phase(), AcquisitionRun::Phase::Idle);
    const auto records = savedRecords(home / "run");
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(records[3].starts_with("1,\"\",\" 4.5\",\"V\"")) << records[3];
}

} // namespace
} // namespace zrm
