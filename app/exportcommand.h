#pragma once

#include "app/slicedjob.h"
#include "files/logexport.h"
#include "views/messagebox.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSaveFile;
class QWidget;

namespace zrm {

class Recorder;

// File › Export…: writes what the windows show, the recording (every part of
// the working log files) or the log file opened last, to a CSV or JSON Lines
// file the user names. The export runs a slice at a time from timer events
// and shows its progress, with Cancel, when it takes longer than half a
// second. The file appears under its name only when it is complete.
class ExportCommand : public QObject {
    Q_OBJECT
  public:
    using PanelSetter = std::function<void(int panel, const QString& text)>;

    struct Target {
        QString path;
        ExportSettings settings;
    };
    // Gets a suggested path, returns the chosen file and format or nothing.
    using TargetChooser = std::function<std::optional<Target>(const QString& suggestion)>;

    // setPanel writes status bar panel 1; dialogParent owns the dialogs.
    ExportCommand(Recorder& recorder, PanelSetter setPanel, QWidget* dialogParent);
    ~ExportCommand() override;

    // The menu command once the main window allowed it.
    void run();

    // What the windows show: a log file that was opened, or the recording a
    // run started.
    void showFile(const QString& path);
    void showRecording();

    // The log files run() exports, in order; empty when there is nothing.
    QStringList sources() const;

    // Exports the sources to target; returns at once, finished() follows.
    void exportTo(const Target& target);
    bool isExporting() const { return m_exporter != nullptr; }

    void setTargetChooser(TargetChooser chooser);   // tests
    void setMessageHandler(MessageHandler handler); // tests

  signals:
    void finished();

  private:
    std::optional<Target> chooseTarget(const QString& suggestion);
    void endExport(bool cancelled);

    Recorder& m_recorder;
    PanelSetter m_setPanel;
    QWidget* m_dialogParent;
    QString m_openedFile;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<LogExporter> m_exporter;
    QString m_targetPath;
    TargetChooser m_chooser;
    MessageHandler m_message;
    SlicedJob m_job;
};

} // namespace zrm
