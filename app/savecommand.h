#pragma once

#include "views/messagebox.h"
#include <QString>

#include <functional>

class QWidget;

namespace zrm {

struct MeterState;
class Recorder;

// "&Save Data File...": copies the working log files of the last run to a name
// the user chooses (base.000, base.001, …) and then removes them from the data
// folder. Does nothing when there is no unsaved recording.
class SaveCommand {
  public:
    // dialogParent owns the file dialog, the question and the messages.
    SaveCommand(MeterState& state, Recorder& recorder, QWidget* dialogParent);

    // The menu command once the main window allowed it (no run active).
    // True when the recording is saved now: every part copied.
    bool run();

    // Replaces the file dialog (tests): gets the initial folder, returns the
    // chosen path or an empty text for cancel. The dialog opens in the
    // folder of the last save, the user's home folder before the first.
    void setFileChooser(std::function<QString(const QString& initialFolder)> chooser);
    // Where "Saved N records as PATH" goes (status bar panel 1).
    void setStatusHandler(std::function<void(const QString&)> handler);
    // Replace the message box and the Yes/No question (tests).
    void setMessageHandler(MessageHandler handler);
    void setQuestionHandler(std::function<bool(const QString&)> handler);

  private:
    QString chooseFile(const QString& initialFolder);
    void message(const QString& text);
    bool ask(const QString& question);

    MeterState& m_state;
    Recorder& m_recorder;
    QWidget* m_dialogParent;
    std::function<QString(const QString&)> m_chooser;
    MessageHandler m_message;
    std::function<bool(const QString&)> m_question;
    std::function<void(const QString&)> m_status;
    QString m_lastFolder;
};

} // namespace zrm
