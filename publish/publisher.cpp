/*
 * Forms the owner's side of a publisher whose network work runs on a detached thread. Both sides
 * hold the same Shared state: payloads enter its queue under the mutex, and a byte in a pipe wakes
 * the thread; states and the drained signal come back as queued calls to the owner. Drop counts
 * stay on this side and need no lock.
 */
#include "publish/publisher.h"

#include "publish/publisherworker.h"

#include <QMetaObject>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zrm {

namespace {

using namespace std::chrono_literals;

// Longer than the 1 s the worker gives the broker to acknowledge the offline status.
constexpr auto kStopWait = 2s;

} // namespace

// m_url is declared before m_target, so it copies the URL before target is moved from.
Publisher::Publisher(PublishTarget target, std::size_t capacity, QObject* parent)
    : QObject(parent), m_url(target.url), m_target(std::move(target)),
      m_shared(std::make_shared<Shared>(capacity)) {
    m_shared->owner = this;
}

Publisher::~Publisher() {
    std::unique_lock lock(m_shared->mutex);
    // The worker reads owner under this mutex before posting a call, so none is posted to this
    // object from here on.
    m_shared->owner = nullptr;
    if (!m_started)
        return;
    m_shared->stopping = true;
    m_shared->wake();
    // A connection attempt blocked in a host name lookup or a TCP handshake
    // cannot be interrupted; the thread is left to finish on its own then,
    // holding its share of the state.
    m_shared->finished.wait_for(lock, kStopWait, [this] { return m_shared->done; });
}

void Publisher::start(Status status) {
    if (m_started)
        return;
    if (const std::string error = initialiseMqttLibrary(); !error.empty()) {
        deliverState(BrokerState::Unreachable,
                     QStringLiteral("Cannot publish: %1").arg(QString::fromStdString(error)));
        return;
    }
    // Non-blocking at both ends: the worker reads until the pipe is empty, and wake() writes while
    // the mutex is held. Shared closes both descriptors with its last holder.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        deliverState(
            BrokerState::Unreachable,
            QStringLiteral("Cannot publish: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_shared->wakeRead = fds[0];
    m_shared->wakeWrite = fds[1];
    m_started = true;
    startPublisherThread(m_shared, m_target, m_backoff, std::move(status));
}

void Publisher::publish(std::string payload) {
    bool dropped = false;
    bool caughtUp = false;
    {
        std::lock_guard lock(m_shared->mutex);
        // Read before the push, which itself adds a waiting sample.
        caughtUp = m_shared->queue.waiting() == 0;
        dropped = m_shared->queue.push(std::move(payload));
        m_shared->wake();
    }
    // Signals go out after the lock is released, since a directly connected slot may call
    // pending(), which takes it again. Three drops in a row give one droppingStarted and later one
    // samplesDropped with 3.
    if (dropped) {
        if (m_dropped++ == 0)
            emit droppingStarted(
                QStringLiteral("The publish queue is full: the oldest samples are dropped until "
                               "the broker takes the queue again (the log files hold them)"));
    } else if (caughtUp) {
        reportDropped();
    }
}

std::size_t Publisher::pending() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->queue.size();
}

void Publisher::notifyWhenDrained() {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->queue.empty()) {
        QMetaObject::invokeMethod(this, &Publisher::drained, Qt::QueuedConnection);
        return;
    }
    m_shared->drainWanted = true;
    m_shared->wake();
}

void Publisher::reportDropped() {
    if (m_dropped == 0)
        return;
    const quint64 count = m_dropped;
    // Cleared before the signal, so a slot that publishes or reports again starts from zero.
    m_dropped = 0;
    emit samplesDropped(
        count, QStringLiteral("The publish queue was full: the %1 oldest samples were dropped "
                              "(the log files hold them)")
                   .arg(count));
}

void Publisher::deliverState(BrokerState state, const QString& text) {
    m_state = state;
    emit stateChanged(state, text);
}

} // namespace zrm
