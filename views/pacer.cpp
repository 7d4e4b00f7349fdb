#include "views/pacer.h"

#include <utility>

namespace zrm {

Pacer::Pacer(PaceClock& clock, std::chrono::milliseconds every, std::function<void()> action,
             std::chrono::milliseconds grace, Ends ends)
    : m_clock(clock), m_every(every.count()), m_grace(grace.count()),
      m_settles(ends == Ends::WhenSettled), m_action(std::move(action)),
      m_alarm(clock.alarm([this] { runNow(); })) {}

void Pacer::request() {
    if (m_unsettled)
        return;
    // Without a grace a waiting run already comes as soon as it may: the
    // clock need not be read (the list asks once per row of a file read).
    if (m_grace == 0 && m_alarm->isSet())
        return;
    const qint64 since = m_ranAt ? m_clock.nowMs() - *m_ranAt : m_every;
    if (since >= m_every)
        runNow();
    else if (!m_alarm->isSet())
        m_alarm->set(m_every - since + m_grace);
}

void Pacer::runNow() {
    m_alarm->cancel();
    m_ranAt = m_clock.nowMs();
    m_unsettled = m_settles;
    m_action();
}

} // namespace zrm
