#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QProgressBar;
class QProgressDialog;
class QWidget;

namespace zrm {

// Long work (reading or exporting a huge file) done a slice at a time from
// timer events, so that the windows keep painting and answering. Work that
// lasts longer than half a second shows a modal progress dialog, which also
// keeps the other commands away until it ends.
class SlicedJob : public QObject {
    Q_OBJECT
  public:
    // label is the progress dialog's text; a cancellable job's dialog has
    // Cancel. dialogParent owns the dialog.
    SlicedJob(QWidget* dialogParent, QString label, bool cancellable);
    ~SlicedJob() override;

    // step does a little work and says whether there is more; progress is the
    // share done, 0 to 1. The first slice runs from the event loop.
    void start(std::function<bool()> step, std::function<double()> progress);
    // Ends the slices and takes the progress dialog away.
    void stop();
    bool active() const { return m_timer.isActive(); }

  signals:
    // step said there is no more.
    void done();
    // The user cancelled in the progress dialog.
    void cancelled();

  private:
    void runSlice();
    void showProgress();

    QWidget* m_dialogParent;
    QString m_label;
    bool m_cancellable;
    std::function<bool()> m_step;
    std::function<double()> m_progress;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QProgressDialog* m_dialog = nullptr;
    QProgressBar* m_bar = nullptr;
};

} // namespace zrm
