/*
 * Runs the open command on log files written by the test and checks the rows, panels and messages
 * that come out. A file is given by the chooser or directly to openFile(); reading goes on while
 * the event loop runs, so a test calls waitForRead() before it looks at the result. A missing or
 * malformed file is done with before openFile() returns.
 */
#include "app/opencommand.h"
#include "files/recorder.h"
#include "tests/files/logreaderfixture.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zrm {
namespace {

using test::kHeader;
using test::LogReaderTest;
using test::record;

// The menu command over the real list and graph windows.
class OpenCommandTest : public LogReaderTest {
  protected:
    void SetUp() override {
        LogReaderTest::SetUp();
        m_command.setMessageHandler([this](const QString& text) { m_messages.push_back(text); });
    }

    // Runs the event loop until the read has ended.
    void waitForRead() {
        // Nothing is left to wait for when the read has already ended.
        if (!m_command.isReading())
            return;
        QEventLoop loop;
        QObject::connect(&m_command, &OpenCommand::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_FALSE(m_command.isReading());
    }

    // The recorder gets views of its own, so what it shows cannot mix with the rows and redraws
    // counted in m_views.
    RecordingViews m_recorderViews;
    Recorder m_recorder{m_state, m_recorderViews};
    OpenCommand m_command{m_state, m_recorder, m_views, nullptr};
    std::vector<QString> m_messages;
};

TEST_F(OpenCommandTest, DialogThenListAndPanels) {
    // Two good records and one damaged line: the bad line is counted but adds no row, and the
    // average is (1.5 + 2.5) / 2 = 2.0.
    const std::string path = write("run.000", kHeader + record(1, "AC", " 1.5", "V") +
                                                  record(2, "", " 2.5", "V") + "garbage\r\n");
    QString offered;
    m_command.setFileChooser([&](const QString& folder) {
        offered = folder;
        return QString::fromStdString(path);
    });

    m_command.run();
    waitForRead();

    EXPECT_EQ(offered.toStdString(), (m_folder / "data").string());
    EXPECT_EQ(m_views.redraws, 2); // before the dialog, and for the file's unit
    EXPECT_EQ(m_views.rows, (std::vector<std::string>{" 1\tAC  1.5 V\t12/05 15:04:05",
                                                      " 2\t  2.5 V\t12/05 15:04:05"}));
    EXPECT_TRUE(m_views.panels[1].starts_with("run.000: "));
    EXPECT_TRUE(m_views.panels[1].ends_with(", 1 damaged line skipped"));
    EXPECT_EQ(m_views.panels[2], "Min: 1.5V");
    EXPECT_EQ(m_views.panels[4], "Avarage:2.0V");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(OpenCommandTest, CancelMissingFileAndWrongFormat) {
    m_command.setFileChooser([](const QString&) { return QString(); });
    m_command.run();
    m_command.openFile(QString::fromStdString((m_folder / "none.000").string()));
    EXPECT_FALSE(m_command.isReading());
    EXPECT_EQ(m_views.rows, std::vector<std::string>{"old row"}); // untouched
    EXPECT_TRUE(m_messages.empty());

    // Unlike the missing file, which leaves the old row alone, a file of the wrong format empties
    // the list and gives a message.
    m_command.openFile(QString::fromStdString(write("bad.000", "\"zrm log file!!!\"\r\n")));
    EXPECT_FALSE(m_command.isReading());
    EXPECT_TRUE(m_views.rows.empty());
    EXPECT_EQ(m_messages, std::vector<QString>{QStringLiteral("Wrong file format!")});
}

TEST_F(OpenCommandTest, LongFileIsReadWhileEventsGetThrough) {
    std::string text = kHeader;
    for (int i = 1; i <= 200000; ++i)
        text += record(i, "", " 1", "V");
    // Room for as many records as the file has, so that all 200000 can be kept.
    m_state.context.settings.BufferSize = 200000;
    bool readingSeen = false;

    m_command.openFile(QString::fromStdString(write("long.000", text)));
    // Fires in the loop of waitForRead(). Finding the read still under way proves that events are
    // handled before the file is finished.
    QTimer::singleShot(0, [&] { readingSeen = m_command.isReading(); });
    waitForRead();

    EXPECT_TRUE(readingSeen);
    EXPECT_EQ(m_views.rows.size(), 200000u);
    EXPECT_EQ(m_state.samples.FileRecordCount, 200000);
}

} // namespace
} // namespace zrm
