#pragma once

#include "app/slicedjob.h"
#include "views/messagebox.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace zrm {

struct MeterState;
class LogFileReader;
class Recorder;
struct RecordingViews;

// "&Open Data File...": the file dialog, then the file is read a slice at a
// time from timer events, so the windows keep painting and answering; a read
// that takes longer than half a second shows a modal progress dialog, which
// also keeps the other commands away until it ends.
class OpenCommand : public QObject {
    Q_OBJECT
  public:
    // views receive the list rows, the status bar panels 1 to 4 and the graph
    // redraws; dialogParent owns the file dialog, the messages and the
    // progress dialog.
    OpenCommand(MeterState& state, Recorder& recorder, RecordingViews& views,
                QWidget* dialogParent);
    ~OpenCommand() override;

    // The menu command once the main window allowed it (no run active).
    void run();

    // Reads path as the command does after its dialog: nothing happens for a
    // name that is no file, a message for one that cannot be read or has the
    // wrong format. Returns at once; finished() follows when the read ends.
    void openFile(const QString& path);

    // True from openFile until finished(): Begin and the other file commands
    // must wait, as they would change the buffers being filled.
    bool isReading() const { return m_reader != nullptr; }

    // Replaces the file dialog (tests): gets the initial folder, returns the
    // chosen path or an empty text for cancel.
    void setFileChooser(std::function<QString(const QString& initialFolder)> chooser);
    // Replaces the message box (tests).
    void setMessageHandler(MessageHandler handler);

  signals:
    // The read has ended: loaded, refused, or stopped by an input error.
    void finished();
    // path was accepted as a log file and is being read into the windows.
    void fileOpened(const QString& path);

  private:
    QString chooseFile(const QString& initialFolder);
    void message(const QString& text);
    void endRead();

    MeterState& m_state;
    Recorder& m_recorder;
    RecordingViews& m_views;
    QWidget* m_dialogParent;
    std::unique_ptr<LogFileReader> m_reader;
    std::function<QString(const QString&)> m_chooser;
    MessageHandler m_message;
    SlicedJob m_job;
};

} // namespace zrm
