#include "publish/publishqueue.h"

#include <algorithm>

namespace zrm {

PublishQueue::PublishQueue(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {}

bool PublishQueue::push(std::string payload) {
    bool dropped = false;
    if (size() >= m_capacity) {
        // Samples in flight cannot be called back; with none waiting the new
        // sample is the one that cannot be kept.
        if (m_waiting.empty())
            return true;
        m_waiting.pop_front();
        dropped = true;
    }
    m_waiting.push_back({m_next++, std::move(payload)});
    return dropped;
}

const PublishQueue::Message* PublishQueue::takeNext() {
    if (m_waiting.empty())
        return nullptr;
    Message message = std::move(m_waiting.front());
    m_waiting.pop_front();
    const auto where = m_inFlight.emplace(message.sequence, std::move(message)).first;
    return &where->second;
}

bool PublishQueue::acknowledge(std::uint64_t sequence) {
    return m_inFlight.erase(sequence) > 0;
}

void PublishQueue::requeueInFlight() {
    for (auto it = m_inFlight.rbegin(); it != m_inFlight.rend(); ++it)
        m_waiting.push_front(std::move(it->second));
    m_inFlight.clear();
}

} // namespace zrm
