#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace zrm {

// The samples on their way to the broker, oldest first: those waiting to be
// sent and those sent but not yet acknowledged. A sample leaves only when the
// broker acknowledges it; when a connection breaks, the unacknowledged ones go
// back to the front in their order and are sent again first.
//
// The queue holds at most capacity samples. A new sample that finds it full
// pushes out the oldest waiting one (the broker has been away longest for
// it), so memory stays bounded however long the broker is away.
//
// Not thread-safe: the publisher guards it with its mutex.
class PublishQueue {
  public:
    struct Message {
        std::uint64_t sequence; // 0, 1, 2, … in the order of push
        std::string payload;
    };

    explicit PublishQueue(std::size_t capacity);

    // Appends payload; true when the oldest waiting sample had to make room.
    bool push(std::string payload);

    // The oldest waiting sample, now counted as sent; nullptr when none waits.
    // The pointer stays valid until that sample is acknowledged or requeued.
    const Message* takeNext();

    // The broker has the sample; false when it was not in flight (a late or
    // repeated acknowledgement).
    bool acknowledge(std::uint64_t sequence);

    // The connection broke: every sample in flight waits again, in order,
    // before those that never went out.
    void requeueInFlight();

    std::size_t size() const { return m_waiting.size() + m_inFlight.size(); }
    std::size_t waiting() const { return m_waiting.size(); }
    std::size_t inFlight() const { return m_inFlight.size(); }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return size() == 0; }

  private:
    std::size_t m_capacity;
    std::uint64_t m_next = 0;
    std::deque<Message> m_waiting;
    std::map<std::uint64_t, Message> m_inFlight;
};

} // namespace zrm
