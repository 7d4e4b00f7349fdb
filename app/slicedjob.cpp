#include "app/slicedjob.h"

#include <QProgressBar>
#include <QProgressDialog>

#include <utility>

namespace zrm {

namespace {

// Work done per timer event: short enough that the windows answer at once.
constexpr qint64 kSliceMs = 25;
// A job that lasts longer than this shows its progress.
constexpr qint64 kProgressAfterMs = 500;
constexpr int kProgressSteps = 1000;

} // namespace

SlicedJob::SlicedJob(QWidget* dialogParent, QString label, bool cancellable)
    : m_dialogParent(dialogParent), m_label(std::move(label)), m_cancellable(cancellable) {
    // A short pause between slices rather than none, so that input and paint
    // events always get their turn.
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &SlicedJob::runSlice);
}

SlicedJob::~SlicedJob() {
    stop();
}

void SlicedJob::start(std::function<bool()> step, std::function<double()> progress) {
    m_step = std::move(step);
    m_progress = std::move(progress);
    m_clock.start();
    m_timer.start();
}

void SlicedJob::stop() {
    m_timer.stop();
    if (m_dialog) {
        m_dialog->disconnect(this);
        m_dialog->hide();
        m_dialog->deleteLater();
        m_dialog = nullptr;
        m_bar = nullptr;
    }
}

void SlicedJob::runSlice() {
    QElapsedTimer slice;
    slice.start();
    bool more = true;
    while (more && slice.elapsed() < kSliceMs)
        more = m_step();
    if (!more) {
        stop();
        emit done();
        return;
    }
    if (m_dialog || m_clock.elapsed() > kProgressAfterMs)
        showProgress();
}

void SlicedJob::showProgress() {
    if (!m_dialog) {
        m_dialog =
            new QProgressDialog(m_label, m_cancellable ? QStringLiteral("Cancel") : QString(), 0,
                                kProgressSteps, m_dialogParent);
        m_dialog->setWindowTitle(QStringLiteral("ZRM"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // The bar is set directly: the dialog's own setValue would run a
        // nested event loop while it is modal.
        m_bar = new QProgressBar(m_dialog);
        m_bar->setRange(0, kProgressSteps);
        m_dialog->setBar(m_bar);
        if (m_cancellable)
            connect(m_dialog, &QProgressDialog::canceled, this, [this] {
                stop();
                emit cancelled();
            });
        m_dialog->show();
    }
    m_bar->setValue(static_cast<int>(m_progress() * kProgressSteps));
}

} // namespace zrm
