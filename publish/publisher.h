#pragma once

#include "publish/publishtarget.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zrm {

enum class BrokerState {
    Connecting,  // the first attempt is under way
    Connected,   // samples go out as they come
    Unreachable, // no connection; samples wait and attempts go on with backoff
    Refused      // the broker turned the login down; attempts go on, slowly
};

// Publishes payloads to one topic of an MQTT broker with QoS 1, in order.
//
// The connection lives on a thread of its own (host name lookup, TCP and TLS
// handshakes block), so publish() never waits for the network: it queues the
// payload and returns. Samples stay queued until the broker acknowledges
// them; a broken connection is made again with backoff (1 s doubling to
// 30 s) on a fresh session, and what was not acknowledged goes out again
// first. A sample the broker took but whose acknowledgement was lost may thus
// arrive twice, as QoS 1 allows; its number and time tell the copies apart.
// Once notifyWhenDrained() was called, a backoff is cut short and attempts
// come at least every second until nothing is pending.
//
// Beside the samples, the topic TOPIC/status holds a retained status: the
// online message after every connection, the offline one when the publisher
// ends, and the offline one as the last will that the broker sends itself
// when the connection breaks.
//
// The queue is bounded (kDefaultCapacity): when it is full the oldest waiting
// sample makes room. droppingStarted says so at the first sample dropped;
// samplesDropped gives the number dropped once the broker has caught up with
// the queue (nothing waits to be sent) or at reportDropped().
class Publisher : public QObject {
    Q_OBJECT

  public:
    static constexpr std::size_t kDefaultCapacity = 100000;

    struct Backoff {
        std::chrono::milliseconds first{1000};
        std::chrono::milliseconds longest{30000};
    };
    // The retained payloads of TOPIC/status.
    struct Status {
        std::string online;
        std::string offline;
    };

    explicit Publisher(PublishTarget target, std::size_t capacity = kDefaultCapacity,
                       QObject* parent = nullptr);
    // Says offline and ends the connection; samples still queued are given up
    // (notifyWhenDrained() first to keep them). Waits at most about 2 s for the
    // connection thread.
    ~Publisher() override;
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // The waits between attempts; before start().
    void setBackoff(Backoff backoff) { m_backoff = backoff; }

    // Starts connecting in the background; stateChanged reports how it goes.
    void start(Status status);
    bool started() const { return m_started; }

    void publish(std::string payload);

    // Samples queued or sent but not yet acknowledged.
    std::size_t pending() const;

    // drained() is emitted once as soon as nothing is pending, also when that
    // is the case already. Until then, a broker away is tried at least every
    // second.
    void notifyWhenDrained();

    // Reports the samples dropped since the last report, if any.
    void reportDropped();

    BrokerState state() const { return m_state; }
    const BrokerUrl& url() const { return m_url; }

  signals:
    // Emitted when the state changes; text is one line.
    void stateChanged(zrm::BrokerState state, const QString& text);
    void droppingStarted(const QString& text);
    void samplesDropped(quint64 count, const QString& text);
    void drained();

  public:
    struct Shared;

  private:
    friend class PublisherWorker;
    void deliverState(BrokerState state, const QString& text);

    BrokerUrl m_url;
    PublishTarget m_target;
    Backoff m_backoff;
    std::shared_ptr<Shared> m_shared;
    BrokerState m_state = BrokerState::Connecting;
    std::uint64_t m_dropped = 0;
    bool m_started = false;
};

} // namespace zrm
