#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace zrm {

// Runs an action at most once an interval. Asked when the interval has
// passed, it runs at once, inside the work that asked; asked sooner, it runs
// when the interval has passed, or a grace later so that a later ask can take
// it along instead of a wake-up of its own.
class Pacer {
  public:
    Pacer(std::chrono::milliseconds every, std::function<void()> action,
          std::chrono::milliseconds grace = std::chrono::milliseconds::zero());
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

    void request();
    // Runs the action now and starts a new interval.
    void runNow();
    // Forgets a run that was asked for.
    void cancel() { m_timer.stop(); }

  private:
    qint64 m_every;
    qint64 m_grace;
    std::function<void()> m_action;
    QTimer m_timer;
    QElapsedTimer m_ran;
};

} // namespace zrm
