#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/eventwait.h"
#include "tests/support.h"

#include <filesystem>
#include <string>

namespace zrm::test {

// The real zrm-cli recording from a port into a program folder, in a process
// of its own, until the test kills it or it ends.
class RecorderProcess {
  public:
    RecorderProcess(const std::filesystem::path& home, const QString& port) : m_home(home) {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(ZRM_BINARY_DIR "/bin/zrm-cli",
                        {"record", "--home", QString::fromStdString(home.string()), "--port", port,
                         "--interval", "0"});
        m_process.waitForStarted();
    }
    ~RecorderProcess() { kill(); }
    RecorderProcess(const RecorderProcess&) = delete;
    RecorderProcess& operator=(const RecorderProcess&) = delete;

    qint64 pid() const { return m_process.processId(); }

    // The records (lines after the header) in data/ZRM.000 now.
    int records() const {
        const auto lines = fileLines(m_home / "data" / "ZRM.000");
        return lines.empty() ? 0 : static_cast<int>(lines.size()) - 1;
    }

    // Lets the event loop run (a meter in the test process may need it) until
    // data/ZRM.000 holds at least n records.
    bool waitForRecords(int n) {
        return waitFor(
                   [&] { return records() >= n || m_process.state() == QProcess::NotRunning; }) &&
               records() >= n;
    }

    // SIGKILL: the program gets no chance to tidy up, as in a crash.
    void kill() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

  private:
    std::filesystem::path m_home;
    QProcess m_process;
};

} // namespace zrm::test
