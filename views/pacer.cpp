#include "views/pacer.h"

#include <time.h>

#include <utility>

namespace zrm {

namespace {

// The coarse clock moves in steps of a few milliseconds and is read in a few
// nanoseconds, against some thirty for the fine one: a burst of asks (a
// file's rows reaching the list) reads it once for each.
qint64 coarseNowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

} // namespace

Pacer::Pacer(std::chrono::milliseconds every, std::function<void()> action,
             std::chrono::milliseconds grace, Ends ends)
    : m_every(every.count()), m_grace(grace.count()), m_settles(ends == Ends::WhenSettled),
      m_action(std::move(action)) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { runNow(); });
}

void Pacer::request() {
    if (m_unsettled)
        return;
    // Without a grace a waiting run already comes as soon as it may: the
    // clock need not be read (the list asks once per row of a file read).
    if (m_grace == 0 && m_timer.isActive())
        return;
    const qint64 since = m_ranAt ? coarseNowMs() - *m_ranAt : m_every;
    if (since >= m_every)
        runNow();
    else if (!m_timer.isActive())
        m_timer.start(static_cast<int>(m_every - since + m_grace));
}

void Pacer::runNow() {
    m_timer.stop();
    m_ranAt = coarseNowMs();
    m_unsettled = m_settles;
    m_action();
}

} // namespace zrm
