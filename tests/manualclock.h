#pragma once

#include "views/paceclock.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zrm::test {

// A pace clock that moves only when the test moves it: the views' "at most
// so often" then holds to the millisecond, and no test waits for real time.
class ManualClock final : public PaceClock {
  public:
    ManualClock() = default;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    qint64 nowMs() const override { return m_now; }

    std::unique_ptr<PaceAlarm> alarm(std::function<void()> ring) override {
        return std::make_unique<Alarm>(*this, std::move(ring));
    }

    // Moves the clock on by ms, ringing on the way every alarm that falls due
    // at its own time, in the order they fall due (those due together in the
    // order they were set), and alarms they set in turn.
    void advance(qint64 ms) {
        const qint64 end = m_now + ms;
        while (Alarm* next = nextDue(end)) {
            m_now = next->m_due;
            next->m_set = false;
            next->m_ring();
        }
        m_now = end;
    }

    // Milliseconds until the next alarm rings; none when no alarm is set.
    std::optional<qint64> nextAlarmIn() const {
        const Alarm* next = nextDue(std::nullopt);
        if (!next)
            return std::nullopt;
        return next->m_due - m_now;
    }

  private:
    class Alarm final : public PaceAlarm {
      public:
        Alarm(ManualClock& clock, std::function<void()> ring)
            : m_clock(clock), m_ring(std::move(ring)) {
            m_clock.m_alarms.push_back(this);
        }
        ~Alarm() override { std::erase(m_clock.m_alarms, this); }

        void set(qint64 delayMs) override {
            m_due = m_clock.m_now + std::max<qint64>(delayMs, 0);
            m_order = ++m_clock.m_sets;
            m_set = true;
        }
        void cancel() override { m_set = false; }
        bool isSet() const override { return m_set; }

        ManualClock& m_clock;
        std::function<void()> m_ring;
        qint64 m_due = 0;
        std::uint64_t m_order = 0;
        bool m_set = false;
    };

    Alarm* nextDue(std::optional<qint64> until) const {
        Alarm* next = nullptr;
        for (Alarm* alarm : m_alarms)
            if (alarm->m_set && (!until || alarm->m_due <= *until) &&
                (!next ||
                 std::pair(alarm->m_due, alarm->m_order) < std::pair(next->m_due, next->m_order)))
                next = alarm;
        return next;
    }

    qint64 m_now = 1'000'000; // any start: only differences count
    std::uint64_t m_sets = 0;
    std::vector<Alarm*> m_alarms;
};

} // namespace zrm::test
