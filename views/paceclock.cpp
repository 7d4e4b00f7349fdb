#include "views/paceclock.h"

#include <QTimer>

#include <time.h>

#include <utility>

namespace zrm {

namespace {

class TimerAlarm final : public PaceAlarm {
  public:
    explicit TimerAlarm(std::function<void()> ring) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(ring));
    }

    void set(qint64 delayMs) override { m_timer.start(static_cast<int>(delayMs)); }
    void cancel() override { m_timer.stop(); }
    bool isSet() const override { return m_timer.isActive(); }

  private:
    QTimer m_timer;
};

class SystemPaceClock final : public PaceClock {
  public:
    // The coarse clock moves in steps of a few milliseconds and is read in a
    // few nanoseconds, against some thirty for the fine one: a burst of asks
    // (a file's rows reaching the list) reads it once for each.
    qint64 nowMs() const override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    }

    std::unique_ptr<PaceAlarm> alarm(std::function<void()> ring) override {
        return std::make_unique<TimerAlarm>(std::move(ring));
    }
};

} // namespace

PaceClock& PaceClock::system() {
    static SystemPaceClock clock;
    return clock;
}

} // namespace zrm
