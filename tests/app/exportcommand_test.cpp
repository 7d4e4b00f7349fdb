/*
 * Drives the export command over real log files in a temporary folder: a Recorder writes the
 * samples, the target chooser answers with m_target and a handler gathers the messages. A test
 * records, sets m_target, lets the command run until its finished signal and then compares the
 * target file, the panel text and the messages. m_target has to be set before the run, because the
 * chooser returns whatever it holds when it is asked.
 */
#include "app/exportcommand.h"
#include "files/recorder.h"

#include "tests/support.h"
#include "tests/testmeter.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using test::fileText;

class ExportCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_home = test::makeTempFolder("zrm-exportcommand");
        m_state.context.settings.ProgramFolder = m_home.string();
        // The 2 gives the split that record() counts on: of three samples, two fill ZRM.000 and
        // the third goes to ZRM.001.
        test::fillSampleBuffers(m_state, 2);
        m_command.setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
        m_command.setTargetChooser([this](const QString& suggestion) {
            m_suggestion = suggestion;
            // An empty m_target stands for a cancelled dialog.
            return m_target;
        });
    }
    void TearDown() override { fs::remove_all(m_home); }

    // Three samples: ZRM.000 full, ZRM.001 with one record.
    void record() {
        ASSERT_EQ(m_recorder.StartLogFiles(), "");
        m_state.reading.UnitText = "mV";
        for (double value : {1.5, 2.5, 3.5}) {
            m_state.reading.LastValue = m_state.reading.meter.value = value;
            // The samples share one time, which is why even the third exported record has an
            // elapsed_s of 0.
            ASSERT_EQ(m_recorder.RecordSample(true, test::at(2026, 7, 3, 12, 0, 0)),
                      RecordOutcome::Written);
        }
        m_recorder.EndLogFiles(true);
    }

    void runAndWait() {
        m_command.run();
        // A cancelled or refused run has already ended here; waiting for its signal could then
        // last until the timeout.
        if (!m_command.isExporting())
            return;
        QEventLoop loop;
        QObject::connect(&m_command, &ExportCommand::finished, &loop, &QEventLoop::quit);
        // Ends the loop after 20 seconds if finished does not come, so that the assertion below
        // fails instead of the test hanging.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_FALSE(m_command.isExporting());
    }

    // Fixes the local zone, from which the expected +02:00 of a July time follows.
    const test::ZoneGuard m_zone{test::kBerlinZone};
    fs::path m_home;
    AppContext m_context;
    MeterState m_state{m_context};
    RecordingViews m_views;
    Recorder m_recorder{m_state, m_views};
    QString m_panel1;
    ExportCommand m_command{m_recorder, [this](int, const QString& text) { m_panel1 = text; },
                            nullptr};
    std::optional<ExportCommand::Target> m_target;
    QString m_suggestion;
    std::vector<QString> m_messages;
};

TEST_F(ExportCommandTest, TheRecordingWithEveryPartOrTheOpenedFile) {
    record();
    const fs::path target = m_home / "out.jsonl";
    m_target = ExportCommand::Target{QString::fromStdString(target.string()),
                                     {ExportFormat::JsonLines, CsvDialect::Data}};
    runAndWait();
    EXPECT_EQ(m_suggestion.toStdString(), (m_home / "recording.csv").string());
    EXPECT_TRUE(m_messages.empty());
    const auto lines = test::splitLines(fileText(target));
    ASSERT_EQ(lines.size(), 3u);
    // The base value is the reading in the plain unit: 3.5 mV / 1000 = 0.0035 V.
    EXPECT_EQ(lines[2], R"({"time":"2026-07-03T12:00:00+02:00","elapsed_s":0,"number":1,)"
                        R"("value":3.5,"unit":"mV","base_value":0.0035,"base_unit":"V",)"
                        R"("ac":false,"overload":false})");
    EXPECT_EQ(m_panel1, "3 records exported to out.jsonl");

    // An opened file alone, with a damaged line.
    const fs::path opened = m_home / "saved.000";
    std::ofstream(opened, std::ios::binary)
        << fileText(m_home / "data" / "ZRM.000") << "broken\r\n";
    m_command.showFile(QString::fromStdString(opened.string()));
    // The target keeps its name out.jsonl, yet the result has a CSV header: the settings decide
    // the format, not the file's ending.
    m_target->settings = {ExportFormat::Csv, CsvDialect::Spreadsheet};
    runAndWait();
    EXPECT_EQ(test::splitLines(fileText(target)).size(), 3u); // header and two rows
    EXPECT_EQ(m_panel1, "2 records exported to out.jsonl, saved.000: 1 damaged line skipped");

    m_command.showRecording();
    EXPECT_EQ(m_command.sources().size(), 2);
}

TEST_F(ExportCommandTest, AFailureLeavesTheEarlierFileAndNothingHalfWritten) {
    record();
    const fs::path target = m_home / "out.csv";
    std::ofstream(target) << "earlier export\n";
    m_target = ExportCommand::Target{QString::fromStdString(target.string()), {}};

    // Ruins the second part only, so the message must name ZRM.001 although ZRM.000 is readable.
    std::ofstream(m_home / "data" / "ZRM.001", std::ios::binary) << "not a log\r\n";
    runAndWait();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].toStdString(),
              (m_home / "data" / "ZRM.001").string() + ": Wrong file format!");
    EXPECT_EQ(fileText(target), "earlier export\n");
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(m_home))
        EXPECT_TRUE(entry.path() == target || entry.is_directory()) << entry.path();

    // A part that breaks after the export began: the first part's rows were
    // written, but not under the target's name.
    m_messages.clear();
    record();
    m_command.exportTo(*m_target);
    ASSERT_TRUE(m_command.isExporting());
    // Overwrites the part after exportTo() has returned but before this thread's event loop runs
    // again, with the export still under way.
    std::ofstream(m_home / "data" / "ZRM.001", std::ios::binary) << "not a log\r\n";
    QEventLoop loop;
    QObject::connect(&m_command, &ExportCommand::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(fileText(target), "earlier export\n");
    for (const auto& entry : fs::directory_iterator(m_home))
        EXPECT_TRUE(entry.path() == target || entry.is_directory()) << entry.path();

    // The folder no/such does not exist, so the target cannot be created even though the recording
    // is sound.
    m_target =
        ExportCommand::Target{QString::fromStdString((m_home / "no/such/out.csv").string()), {}};
    m_messages.clear();
    record();
    runAndWait();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].startsWith("Cannot write ")) << m_messages[0].toStdString();

    // Cancelled: nothing happens.
    m_target.reset();
    m_messages.clear();
    runAndWait();
    EXPECT_TRUE(m_messages.empty());

    // m_target is still empty here. A message instead of a silent cancel shows that the missing
    // recording is noticed without a chosen target.
    fs::remove_all(m_home / "data");
    runAndWait();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "There is no recording to export.");
}

} // namespace
} // namespace zrm
