/*
 * Exports the log files behind what the windows show into one file of the user's choice. run()
 * gathers the sources, works out a suggested path and asks for the target; exportTo() opens the
 * output, builds the exporter and hands its slices to m_job. Completion and cancelling both end in
 * endExport(), which commits or discards the output and emits finished(). m_exporter doubles as
 * the busy flag, so it is set just while an export is under way.
 */
#include "app/exportcommand.h"

#include "files/recorder.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>

namespace zrm {

namespace {

constexpr std::size_t kLinesPerStep = 512;
// The last number sources() tries, so it returns at most 1000 parts, 0 to 999.
constexpr int kLastLogFileNumber = 999;

// The filter texts are also keys: chooseTarget() compares the selected filter with them to find
// the format and dialect.
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");
const QString kSpreadsheetFilter =
    QStringLiteral("CSV for spreadsheets, ';' and decimal comma (*.csv)");
const QString kJsonLinesFilter = QStringLiteral("JSON Lines (*.jsonl)");

// The exporter takes paths as bytes in the file system's encoding; QFile::decodeName() is the way
// back.
std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

ExportCommand::ExportCommand(Recorder& recorder, PanelSetter setPanel, QWidget* dialogParent)
    : m_recorder(recorder), m_setPanel(std::move(setPanel)), m_dialogParent(dialogParent),
      m_message(messageBoxHandler(dialogParent)),
      m_job(dialogParent, QStringLiteral("Exporting..."), true) {
    connect(&m_job, &SlicedJob::done, this, [this] { endExport(false); });
    connect(&m_job, &SlicedJob::cancelled, this, [this] { endExport(true); });
}

// Defined here because the header merely declares QSaveFile, and the unique_ptr needs the complete
// type to delete it.
ExportCommand::~ExportCommand() = default;

void ExportCommand::setTargetChooser(TargetChooser chooser) {
    m_chooser = std::move(chooser);
}

void ExportCommand::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

void ExportCommand::showFile(const QString& path) {
    m_openedFile = path;
}

void ExportCommand::showRecording() {
    m_openedFile.clear();
}

// An opened file takes precedence over the recording and is returned without a look at the disk.
// The parts of a recording must be numbered without a gap: with 0, 1 and 3 present, the list ends
// after 1.
QStringList ExportCommand::sources() const {
    if (!m_openedFile.isEmpty())
        return {m_openedFile};
    QStringList parts;
    for (int n = 0; n <= kLastLogFileNumber; ++n) {
        const std::string path = m_recorder.logFilePath(n);
        // With an error code the check reports a failure as "not a file" instead of throwing,
        // which ends the list too.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            break;
        parts << QFile::decodeName(path.c_str());
    }
    return parts;
}

void ExportCommand::run() {
    if (isExporting())
        return;
    const QStringList files = sources();
    if (files.isEmpty()) {
        m_message(QStringLiteral("There is no recording to export."));
        return;
    }
    // Not into the data folder: the next Begin deletes the "ZRM." files there.
    const QFileInfo first(files.constFirst());
    const QString data = QFile::decodeName(m_recorder.dataFolder().c_str());
    QString folder = first.absolutePath();
    if (QFileInfo(folder) == QFileInfo(data))
        folder = QFileInfo(data).absolutePath();
    // Drops the last suffix alone. For a recording part ZRM.000 in /x/data this gives "ZRM", which
    // becomes "recording", and the suggestion is /x/recording.csv.
    QString name = first.completeBaseName();
    if (name.compare(QStringLiteral("ZRM"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("recording");
    const QString suggestion = folder + QLatin1Char('/') + name + QStringLiteral(".csv");
    if (const auto target = chooseTarget(suggestion))
        exportTo(*target);
}

std::optional<ExportCommand::Target> ExportCommand::chooseTarget(const QString& suggestion) {
    if (m_chooser)
        return m_chooser(suggestion);
    QFileDialog dialog(m_dialogParent, QStringLiteral("Export"), suggestion);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kCsvFilter, kSpreadsheetFilter, kJsonLinesFilter});
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The name follows the format chosen.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const QString suffix =
            filter == kJsonLinesFilter ? QStringLiteral("jsonl") : QStringLiteral("csv");
        dialog.setDefaultSuffix(suffix);
        // Selecting another filter swaps the suffix of the name already entered: readings.csv
        // becomes readings.jsonl.
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty())
            dialog.selectFile(QFileInfo(chosen.constFirst()).completeBaseName() + QLatin1Char('.') +
                              suffix);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    const QString filter = dialog.selectedNameFilter();
    // The settings start at their defaults, which the plain CSV filter keeps; the other two each
    // change one field.
    Target target{path, {}};
    if (filter == kJsonLinesFilter)
        target.settings.format = ExportFormat::JsonLines;
    else if (filter == kSpreadsheetFilter)
        target.settings.dialect = CsvDialect::Spreadsheet;
    // A suffix the user typed stays, even if it does not match the chosen format.
    if (QFileInfo(path).suffix().isEmpty())
        target.path += QString::fromLatin1(exportExtension(target.settings.format).data());
    return target;
}

// Does nothing while an export runs. Otherwise finished() is emitted once on each way out, and for
// an early failure that happens before this method returns.
void ExportCommand::exportTo(const Target& target) {
    if (isExporting())
        return;
    // Listed again instead of being passed from run(): this method can be called directly, and
    // files may have changed while the dialog was open.
    std::vector<std::string> paths;
    for (const QString& source : sources())
        paths.push_back(localPath(source));
    if (paths.empty()) {
        m_message(QStringLiteral("There is no recording to export."));
        emit finished();
        return;
    }
    // Written beside the target and put in its place when complete, so a
    // failed or cancelled export leaves no half file and keeps an older one.
    m_file = std::make_unique<QSaveFile>(target.path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_message(QStringLiteral("Cannot write %1: %2").arg(target.path, m_file->errorString()));
        m_file.reset();
        emit finished();
        return;
    }
    // The sink keeps a bare pointer. endExport() moves the ownership out of m_file but not the
    // object itself, so the pointer stays valid.
    QSaveFile* file = m_file.get();
    // Returns no text on success; a short write counts as a failure.
    const ExportSink sink = [file](std::string_view text) -> std::string {
        const auto size = static_cast<qint64>(text.size());
        if (file->write(text.data(), size) == size)
            return {};
        return file->errorString().toStdString();
    };
    m_targetPath = target.path;
    m_exporter = std::make_unique<LogExporter>(std::move(paths), target.settings, sink,
                                               localPath(target.path));
    // The job has not started yet, but a failed check leaves through endExport() as well, which
    // takes the reason from error().
    if (!m_exporter->check()) {
        endExport(false);
        return;
    }
    m_job.start([this] { return m_exporter->exportSome(kLinesPerStep); },
                [this] { return m_exporter->progress(); });
}

void ExportCommand::endExport(bool cancelled) {
    // Stopped first, because the job's callbacks dereference m_exporter, which the next step
    // empties.
    m_job.stop();
    // Once moved to locals, isExporting() is false, so a slot of finished() can start the next
    // export.
    const std::unique_ptr<LogExporter> exporter = std::move(m_exporter);
    const std::unique_ptr<QSaveFile> file = std::move(m_file);
    QStringList notes;
    for (const ExportedFile& done : exporter->files())
        if (done.skippedLines > 0) {
            // A copy, so the note can show the bare file name instead of the full path.
            ExportedFile named = done;
            named.path = localPath(QFileInfo(QFile::decodeName(done.path.c_str())).fileName());
            notes << QFile::decodeName(damagedLinesNote(named).c_str());
        }
    if (cancelled || !exporter->error().empty()) {
        file->cancelWriting();
        if (!cancelled)
            m_message(QString::fromStdString(exporter->error()));
    } else if (!file->commit()) {
        // Both values go into one arg() call, so a "%2" within the path is not taken for a
        // placeholder.
        m_message(QStringLiteral("Cannot write %1: %2").arg(m_targetPath, file->errorString()));
    } else {
        // Summed over the parts: 1200 and 300 rows are reported as 1500 records.
        std::int64_t rows = 0;
        for (const ExportedFile& done : exporter->files())
            rows += done.rows;
        QString text = QStringLiteral("%1 records exported to %2")
                           .arg(rows)
                           .arg(QFileInfo(m_targetPath).fileName());
        if (!notes.isEmpty())
            text += QStringLiteral(", ") + notes.join(QStringLiteral(", "));
        if (m_setPanel)
            m_setPanel(1, text);
    }
    emit finished();
}

} // namespace zrm
