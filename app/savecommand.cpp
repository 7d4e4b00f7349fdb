#include "app/savecommand.h"

#include "files/recorder.h"
#include "files/savepaths.h"
#include "meter/meterstate.h"
#include "views/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace zrm {

SaveCommand::SaveCommand(MeterState& state, Recorder& recorder, QWidget* dialogParent)
    : m_state(state), m_recorder(recorder), m_dialogParent(dialogParent),
      m_message(messageBoxHandler(dialogParent)) {}

void SaveCommand::setFileChooser(std::function<QString(const QString&)> chooser) {
    m_chooser = std::move(chooser);
}

void SaveCommand::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

void SaveCommand::setQuestionHandler(std::function<bool(const QString&)> handler) {
    m_question = std::move(handler);
}

void SaveCommand::setStatusHandler(std::function<void(const QString&)> handler) {
    m_status = std::move(handler);
}

bool SaveCommand::run() {
    const std::string dataFolder = m_recorder.dataFolder();
    if (!hasRecordingToSave(m_state.samples, dataFolder))
        return false;
    // Saving deletes the working files: not while another process records there.
    if (const std::string busy = m_recorder.claimDataFolder(); !busy.empty()) {
        message(QString::fromStdString(busy));
        return false;
    }
    // Records still in an open working file must be in the copy.
    m_recorder.closeLogFile();
    // A save belongs with the user's files, not in the working folder that
    // the next Begin empties.
    const QString chosen = chooseFile(m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder);
    if (chosen.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SaveResult result =
        saveRecording(m_state.samples, dataFolder, QFile::encodeName(chosen).toStdString(),
                      [this] { return ask(QStringLiteral("Overwrite file?")); });
    QApplication::restoreOverrideCursor();
    if (result.status == SaveStatus::Saved) {
        m_lastFolder = QFileInfo(chosen).absolutePath();
        if (m_status)
            m_status(QStringLiteral("Saved %1 records as %2")
                         .arg(result.records)
                         .arg(QFile::decodeName(QByteArray::fromStdString(result.firstPart))));
    }
    if (!result.message.empty())
        message(QString::fromStdString(result.message));
    return !m_state.samples.RecordingUnsaved;
}

QString SaveCommand::chooseFile(const QString& initialFolder) {
    if (m_chooser)
        return m_chooser(initialFolder);
    QFileDialog dialog(m_dialogParent, QStringLiteral("Save Data File"), initialFolder,
                       QStringLiteral("Data files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("000"));
    // The command asks its own question, about the older recording as a whole.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void SaveCommand::message(const QString& text) {
    m_message(text);
}

bool SaveCommand::ask(const QString& question) {
    if (m_question)
        return m_question(question);
    // The wait cursor is for the copying, not for the question.
    QApplication::restoreOverrideCursor();
    const bool yes = askYesNo(m_dialogParent, question);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return yes;
}

} // namespace zrm
