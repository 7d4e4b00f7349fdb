#pragma once

#include "views/paceclock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace zrm {

// Runs an action at most once an interval. Asked when the interval has
// passed, it runs at once, inside the work that asked; asked sooner, it runs
// when the interval has passed, or a grace later so that a later ask can take
// it along instead of a wake-up of its own.
class Pacer {
  public:
    // Where a run's work ends: with its action, or when settled() is called,
    // for an action that only asks for work done later (a repaint). Until
    // then the work on its way takes later asks along.
    enum class Ends { WithAction, WhenSettled };

    // The clock must outlive the pacer.
    Pacer(PaceClock& clock, std::chrono::milliseconds every, std::function<void()> action,
          std::chrono::milliseconds grace = std::chrono::milliseconds::zero(),
          Ends ends = Ends::WithAction);
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;

    void request();
    // Runs the action now and starts a new interval.
    void runNow();
    // Forgets a run that was asked for.
    void cancel() { m_alarm->cancel(); }
    // The work of the last run is done: asks start runs again.
    void settled() { m_unsettled = false; }

  private:
    PaceClock& m_clock;
    qint64 m_every;
    qint64 m_grace;
    bool m_settles;
    bool m_unsettled = false;
    std::function<void()> m_action;
    std::unique_ptr<PaceAlarm> m_alarm;
    std::optional<qint64> m_ranAt; // milliseconds on the clock
};

} // namespace zrm
