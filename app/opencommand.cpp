/*
 * Opens a log file and reads it into the views without blocking the event loop. run() gets a path
 * and passes it to openFile(), which opens the reader and leaves the reading to the job; the job's
 * done() leads to endRead(), which reports a read error and emits finished(). An existing reader
 * marks a read in progress, and a second request made meanwhile is dropped.
 */
#include "app/opencommand.h"

#include "files/logreader.h"
#include "files/recorder.h"
#include "meter/meterstate.h"
#include "views/messagebox.h"

#include <QFile>
#include <QFileDialog>

namespace zrm {

namespace {

// The job looks at the clock only between steps, so this limits how far a step can overrun its
// time slice.
constexpr std::size_t kLinesPerStep = 1024;

} // namespace

OpenCommand::OpenCommand(MeterState& state, Recorder& recorder, RecordingViews& views,
                         QWidget* dialogParent)
    : m_state(state), m_recorder(recorder), m_views(views), m_dialogParent(dialogParent),
      m_message(messageBoxHandler(dialogParent)),
      m_job(dialogParent, QStringLiteral("Reading the data file..."), false) {
    connect(&m_job, &SlicedJob::done, this, &OpenCommand::endRead);
}

OpenCommand::~OpenCommand() = default;

void OpenCommand::setFileChooser(std::function<QString(const QString&)> chooser) {
    m_chooser = std::move(chooser);
}

void OpenCommand::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

void OpenCommand::run() {
    if (isReading())
        return;
    m_views.redrawGraphForUnit();
    const QString path = chooseFile(QString::fromStdString(m_recorder.dataFolder()));
    if (!path.isEmpty())
        openFile(path);
}

QString OpenCommand::chooseFile(const QString& initialFolder) {
    if (m_chooser)
        return m_chooser(initialFolder);
    QFileDialog dialog(m_dialogParent, QStringLiteral("Open Data File"), initialFolder,
                       QStringLiteral("Data files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("000"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void OpenCommand::message(const QString& text) {
    m_message(text);
}

void OpenCommand::openFile(const QString& path) {
    if (isReading())
        return;
    m_recorder.closeLogFile();
    auto reader = std::make_unique<LogFileReader>(m_state, m_views);
    const OpenResult result = reader->open(QFile::encodeName(path).toStdString());
    switch (result.status) {
    case OpenStatus::Opened:
        // Stored before the job starts, because both callbacks use m_reader and isReading() tests
        // it. start() only arms a timer, so fileOpened() goes out before the first lines are read.
        m_reader = std::move(reader);
        m_job.start([this] { return m_reader->readSome(kLinesPerStep); },
                    [this] { return m_reader->progress(); });
        emit fileOpened(path);
        return;
    case OpenStatus::NotFound:
        return;
    case OpenStatus::CannotOpen:
    case OpenStatus::WrongFormat:
        message(QString::fromStdString(result.message));
        // Emitted before openFile() returns, unlike the end of a started read.
        emit finished();
        return;
    }
}

void OpenCommand::endRead() {
    const ReadSummary summary = m_reader->finish();
    // Released before the message, so isReading() is already false while the box is open and when
    // finished() arrives; summary is a separate value and outlives the reader.
    m_reader.reset();
    if (!summary.readError.empty())
        message(QString::fromStdString(summary.readError));
    emit finished();
}

} // namespace zrm
