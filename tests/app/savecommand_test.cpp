/*
 * Runs the Save command over a real recorder and checks the files it leaves, the texts it reports
 * and how often it asks for a name. The handlers set in SetUp() stand in for the dialogs: they log
 * each call and answer from m_chosen, where an empty name means that the user cancelled. A test
 * usually calls record() to leave an unsaved recording in two parts, sets m_chosen, runs the
 * command and compares the folders.
 */
#include "app/savecommand.h"

#include "app/opencommand.h"
#include "files/recorder.h"
#include "tests/files/savefixture.h"
#include "tests/testmeter.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::fileText;
using test::names;
using test::SaveTest;
using test::writeText;

// The command as the main window runs it, over a real recorder.
class SaveCommandTest : public SaveTest {
  protected:
    void SetUp() override {
        SaveTest::SetUp();
        m_state.context.settings.ProgramFolder = (m_root / "program").string();
        test::fillSampleBuffers(m_state, 2);
        // Reads m_chosen when the dialog would open, so a test can change the answer between two
        // runs of the command.
        m_command.setFileChooser([this](const QString& folder) {
            ++m_dialogs;
            m_folders.push_back(folder);
            return m_chosen;
        });
        m_command.setStatusHandler([this](const QString& text) { m_status.push_back(text); });
        m_command.setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
        // Questions share the list with messages and are answered yes, so an overwrite goes ahead
        // and still leaves its text to check.
        m_command.setQuestionHandler([this](const QString& text) {
            m_messages.push_back(text);
            return true;
        });
    }

    // Three records with "Continue" not ticked: ZRM.000 full, ZRM.001 open.
    void record() {
        ASSERT_EQ(m_recorder.StartLogFiles(), "");
        m_state.reading.UnitText = "V";
        for (int i = 0; i < 3; ++i) {
            m_state.reading.LastValue = i;
            // Requested again for each sample, before the call that records it.
            m_state.run.OneSampleRequest = true;
            ASSERT_EQ(m_recorder.RecordSample(false, local_days{2026y / 1 / 2} + seconds{i}),
                      RecordOutcome::Written);
        }
        // Passing false leaves ZRM.001 open, the state in which Save has to close the file itself.
        m_recorder.EndLogFiles(false);
        ASSERT_FALSE(m_state.samples.LogFileClosed);
    }

    AppContext m_context;

    MeterState m_state{m_context};
    RecordingViews m_views;
    Recorder m_recorder{m_state, m_views};
    // The context, state, recorder and command are each built on the ones before, so their order
    // of declaration matters.
    SaveCommand m_command{m_state, m_recorder, nullptr};
    QString m_chosen;
    int m_dialogs = 0;
    std::vector<QString> m_folders; // where the file dialog opened
    std::vector<QString> m_messages;
    std::vector<QString> m_status;
};

TEST_F(SaveCommandTest, SavesOnceWithTheWorkingFileClosedFirst) {
    record();
    // Read before the save, which removes the working files.
    const std::string part1 = fileText(workingFile(1));
    m_chosen = QString::fromStdString((m_out / "run.dat").string());

    EXPECT_TRUE(m_command.run());

    EXPECT_TRUE(m_state.samples.LogFileClosed);
    // The part number replaces the extension: run.dat becomes run.000 with two records and run.001
    // with the third.
    EXPECT_EQ(names(m_out), (std::vector<std::string>{"run.000", "run.001"}));
    EXPECT_EQ(fileText(m_out / "run.001"), part1);
    EXPECT_TRUE(names(m_data).empty());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(m_status, (std::vector<QString>{
                            QStringLiteral("Saved 3 records as %1")
                                .arg(QString::fromStdString((m_out / "run.000").string()))}));

    // Nothing is unsaved any more, so a second run returns false before it opens a dialog.
    EXPECT_FALSE(m_command.run());
    EXPECT_EQ(m_dialogs, 1);
}

TEST_F(SaveCommandTest, TheDialogOpensAtHomeThenWhereTheLastSaveWent) {
    record();
    m_chosen.clear(); // cancelled: nothing saved, nothing remembered
    EXPECT_FALSE(m_command.run());
    m_chosen = QString::fromStdString((m_out / "run.000").string());
    EXPECT_TRUE(m_command.run());
    record();
    m_chosen = QString::fromStdString((m_out / "next.000").string());
    EXPECT_TRUE(m_command.run());
    const QString out = QString::fromStdString(m_out.string());
    // The second dialog still opens at home because the first was cancelled; only the completed
    // save moves the third one to m_out.
    EXPECT_EQ(m_folders, (std::vector<QString>{QDir::homePath(), QDir::homePath(), out}));
}

TEST_F(SaveCommandTest, NothingToSaveAsksForNoName) {
    // Marked unsaved, but this test has recorded nothing yet; further down it is the reverse, a
    // recording that is not marked.
    m_state.samples.RecordingUnsaved = true;
    m_command.run();
    record();
    m_state.samples.RecordingUnsaved = false;
    m_command.run();
    EXPECT_EQ(m_dialogs, 0);
}

TEST_F(SaveCommandTest, ReservedNameAndOverwriteQuestion) {
    record();
    m_chosen = QString::fromStdString((m_out / "ZRM.000").string());
    m_command.run();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("\"ZRM.\"")));
    EXPECT_TRUE(m_state.samples.RecordingUnsaved);

    writeText(m_out / "run.000", "older");
    m_chosen = QString::fromStdString((m_out / "run.000").string());
    m_command.run();
    // One dialog for each run: the reserved name ended the first run instead of asking again.
    EXPECT_EQ(m_dialogs, 2);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1], QStringLiteral("Overwrite file?"));
    EXPECT_FALSE(m_state.samples.RecordingUnsaved);
    EXPECT_EQ(names(m_out), (std::vector<std::string>{"run.000", "run.001"}));
}

TEST_F(SaveCommandTest, OpeningAWorkingFileLeavesItForALaterSave) {
    record();
    m_recorder.EndLogFiles(true);
    RecordingViews views;
    OpenCommand open(m_state, m_recorder, views, nullptr);

    open.openFile(QString::fromStdString(workingFile(0).string()));
    // The file is read while events are processed, so the loop runs until finished arrives; the
    // timer ends it after five seconds if it never does.
    QEventLoop loop;
    QObject::connect(&open, &OpenCommand::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_FALSE(open.isReading());
    // The count is now that of the opened ZRM.000, two records, not of the part recorded last.
    EXPECT_EQ(m_state.samples.FileRecordCount, 2);

    m_chosen = QString::fromStdString((m_out / "run.000").string());
    m_command.run();
    // Both parts are saved, although only the first was opened.
    EXPECT_EQ(names(m_out), (std::vector<std::string>{"run.000", "run.001"}));
    EXPECT_TRUE(names(m_data).empty());
}

} // namespace
} // namespace zrm
