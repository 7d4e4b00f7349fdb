#include "app/opencommand.h"

#include "files/logreader.h"
#include "files/recorder.h"
#include "meter/meterstate.h"
#include "views/messagebox.h"

#include <QFile>
#include <QFileDialog>
#include <QProgressBar>
#include <QProgressDialog>

namespace zrm {

namespace {

// Work done per timer event: short enough that the windows answer at once.
constexpr qint64 kSliceMs = 25;
constexpr std::size_t kLinesPerStep = 1024;
// A read that lasts longer than this shows its progress.
constexpr qint64 kProgressAfterMs = 500;
constexpr int kProgressSteps = 1000;

} // namespace

OpenCommand::OpenCommand(MeterState& state, Recorder& recorder, RecordingViews& views,
                         QWidget* dialogParent)
    : m_state(state), m_recorder(recorder), m_views(views), m_dialogParent(dialogParent),
      m_message(messageBoxHandler(dialogParent)) {
    // A short pause between slices rather than none, so that input and paint
    // events always get their turn.
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &OpenCommand::readSlice);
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
        m_reader = std::move(reader);
        m_clock.start();
        m_timer.start();
        emit fileOpened(path);
        return;
    case OpenStatus::NotFound:
        return;
    case OpenStatus::CannotOpen:
    case OpenStatus::WrongFormat:
        message(QString::fromStdString(result.message));
        emit finished();
        return;
    }
}

void OpenCommand::readSlice() {
    if (!m_reader) {
        m_timer.stop();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    bool more = true;
    while (more && slice.elapsed() < kSliceMs)
        more = m_reader->readSome(kLinesPerStep);
    if (!more) {
        endRead();
        return;
    }
    if (m_progress || m_clock.elapsed() > kProgressAfterMs)
        showProgress();
}

void OpenCommand::showProgress() {
    if (!m_progress) {
        m_progress = new QProgressDialog(QStringLiteral("Reading the data file..."), QString(), 0,
                                         kProgressSteps, m_dialogParent);
        m_progress->setWindowTitle(QStringLiteral("ZRM"));
        m_progress->setWindowModality(Qt::ApplicationModal);
        // The bar is set directly: the dialog's own setValue would run a
        // nested event loop while it is modal.
        m_progressBar = new QProgressBar(m_progress);
        m_progressBar->setRange(0, kProgressSteps);
        m_progress->setBar(m_progressBar);
        m_progress->show();
    }
    m_progressBar->setValue(static_cast<int>(m_reader->progress() * kProgressSteps));
}

void OpenCommand::endRead() {
    m_timer.stop();
    const ReadSummary summary = m_reader->finish();
    m_reader.reset();
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
        m_progressBar = nullptr;
    }
    if (!summary.readError.empty())
        message(QString::fromStdString(summary.readError));
    emit finished();
}

} // namespace zrm
