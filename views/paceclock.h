#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace zrm {

// A wake-up from a PaceClock: it rings once when it falls due, unless it was
// cancelled or set again first.
class PaceAlarm {
  public:
    virtual ~PaceAlarm() = default;
    // Rings delayMs (0 or more) from now; an alarm already set moves.
    virtual void set(qint64 delayMs) = 0;
    virtual void cancel() = 0;
    virtual bool isSet() const = 0;
};

// The time the views pace their repaints by: milliseconds on a monotonic
// clock, and alarms on it. The views are given one, so that tests can move
// time themselves instead of waiting for it.
class PaceClock {
  public:
    virtual ~PaceClock() = default;
    // Only differences between two readings mean anything.
    virtual qint64 nowMs() const = 0;
    // An alarm that calls ring when due; it must not outlive the clock.
    virtual std::unique_ptr<PaceAlarm> alarm(std::function<void()> ring) = 0;

    // The system's monotonic clock with Qt's timers. It holds no state, so
    // every view given no other clock can share it.
    static PaceClock& system();
};

} // namespace zrm
