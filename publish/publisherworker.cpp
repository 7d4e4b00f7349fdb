#include "publish/publisherworker.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <mosquitto.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace zrm {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Samples sent ahead of their acknowledgements: enough to keep a distant
// broker busy, few enough that a broken connection resends little.
constexpr int kWindow = 1000;
constexpr int kKeepAliveSeconds = 30;
// How long a connection must last to show the broker is back, unless it took
// a sample sooner.
constexpr auto kSteadyConnection = 10s;
// The longest wait between attempts once the samples are drained.
constexpr auto kDrainRetry = 1s;
// A broker that took the TCP connection but never answered the login.
constexpr auto kLoginTimeout = 15s;
// The offline status at the end waits this long for the broker's acknowledgement.
constexpr auto kOfflineWait = 1s;

std::string reasonOf(int rc) {
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    if (rc == MOSQ_ERR_EAI)
        return "the host name is not known";
    if (rc == MOSQ_ERR_CONN_LOST)
        return "the connection was lost";
    if (rc == MOSQ_ERR_TLS)
        return "the TLS handshake failed (is the certificate trusted by the system?)";
    std::string text = mosquitto_strerror(rc);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

Publisher::Shared::~Shared() {
    if (wakeRead >= 0)
        ::close(wakeRead);
    if (wakeWrite >= 0)
        ::close(wakeWrite);
}

void Publisher::Shared::wake() {
    if (woken || wakeWrite < 0)
        return;
    woken = true;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(wakeWrite, &byte, 1);
}

// The connection thread: one mosquitto session per connection attempt, so
// nothing of a broken session is resent behind the queue's back.
class PublisherWorker {
  public:
    PublisherWorker(std::shared_ptr<Publisher::Shared> shared, PublishTarget target,
                    Publisher::Backoff backoff, Publisher::Status status)
        : m_shared(std::move(shared)), m_target(std::move(target)), m_backoff(backoff),
          m_status(std::move(status)), m_address(brokerAddress(m_target.url)),
          m_statusTopic(m_target.url.topic + std::string(kStatusTopicSuffix)) {}

    void run() {
        // A broker that vanishes mid-write must give an error, not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        report(BrokerState::Connecting, "Connecting to the broker " + m_address);
        Clock::duration backoff = m_backoff.first;
        while (!stopping()) {
            const Outcome outcome = session();
            {
                std::lock_guard lock(m_shared->mutex);
                m_shared->queue.requeueInFlight();
            }
            m_sequenceOfMid.clear();
            // A connection the broker ends at once, before it took a sample,
            // shows no more than a refused one: a broker that drops every
            // client for the same reason is not asked again every second.
            if (m_connectedAt &&
                (m_tookSamples || Clock::now() - *m_connectedAt >= kSteadyConnection))
                backoff = m_backoff.first;
            if (stopping())
                break;
            report(outcome.state, outcome.text);
            waitOrStop(backoff);
            backoff = std::min<Clock::duration>(backoff * 2, m_backoff.longest);
        }
        std::lock_guard lock(m_shared->mutex);
        m_shared->done = true;
        m_shared->finished.notify_all();
    }

  private:
    struct Outcome {
        BrokerState state;
        std::string text;
    };

    bool stopping() {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->stopping;
    }

    bool draining() {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->drainWanted;
    }

    // Waits delay, or at most kDrainRetry from its start once a drain is
    // wanted: the run is over and the broker has only moments left to take
    // the rest, so a long backoff must not sleep through its return.
    void waitOrStop(Clock::duration delay) {
        const auto from = Clock::now();
        while (!stopping()) {
            const auto until =
                from + (draining() ? std::min<Clock::duration>(delay, kDrainRetry) : delay);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left <= 0ms)
                return;
            pollfd wake{m_shared->wakeRead, POLLIN, 0};
            ::poll(&wake, 1, static_cast<int>(left.count()));
            drainWake();
        }
    }

    void drainWake() {
        char bytes[64];
        while (::read(m_shared->wakeRead, bytes, sizeof bytes) > 0) {
        }
        std::lock_guard lock(m_shared->mutex);
        m_shared->woken = false;
    }

    // Repeated attempts of one state say nothing new, whatever their reason.
    void report(BrokerState state, const std::string& text) {
        if (m_lastState == state)
            return;
        m_lastState = state;
        std::lock_guard lock(m_shared->mutex);
        if (Publisher* owner = m_shared->owner)
            QMetaObject::invokeMethod(
                owner,
                [owner, state, text = QString::fromStdString(text)] {
                    owner->deliverState(state, text);
                },
                Qt::QueuedConnection);
    }

    Outcome unreachable(int rc) {
        return {BrokerState::Unreachable, "The broker " + m_address + " is unreachable (" +
                                              reasonOf(rc) + "); samples wait in the queue"};
    }

    Outcome lost() {
        return {BrokerState::Unreachable, "The connection to the broker " + m_address +
                                              " was lost; samples wait in the queue"};
    }

    // A call of the client library refused what it was given.
    Outcome failed(const std::string& step, int rc) {
        return {BrokerState::Unreachable, "Cannot connect to the broker " + m_address + ": " +
                                              step + " failed (" + reasonOf(rc) +
                                              "); samples wait in the queue"};
    }

    Outcome refused(int code) {
        // Mosquitto answers a wrong password with "not authorised" (5), others
        // with "bad user name or password" (4).
        const bool login = code == 4 || code == 5;
        if (login && !m_target.url.user.empty())
            return {BrokerState::Refused,
                    "The broker " + m_address + " refused the user name or password"};
        if (login)
            return {BrokerState::Refused, "The broker " + m_address +
                                              " refused the login: it wants a user name and "
                                              "password (mqtt://USER@HOST/TOPIC)"};
        return {BrokerState::Refused, "The broker " + m_address + " refused the connection: " +
                                          mosquitto_connack_string(code)};
    }

    static void onConnect(mosquitto*, void* self, int code) {
        static_cast<PublisherWorker*>(self)->m_connack = code;
    }
    static void onPublish(mosquitto*, void* self, int mid) {
        static_cast<PublisherWorker*>(self)->m_acknowledged.push_back(mid);
    }

    // One connection from the first attempt to its end.
    Outcome session() {
        m_connectedAt.reset();
        m_tookSamples = false;
        std::unique_ptr<mosquitto, void (*)(mosquitto*)> mosq(mosquitto_new(nullptr, true, this),
                                                              mosquitto_destroy);
        if (!mosq)
            return unreachable(MOSQ_ERR_NOMEM);
        if (const int rc =
                mosquitto_int_option(mosq.get(), MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
            rc != MOSQ_ERR_SUCCESS)
            return failed("choosing MQTT 3.1.1", rc);
        if (const int rc = mosquitto_max_inflight_messages_set(mosq.get(), kWindow);
            rc != MOSQ_ERR_SUCCESS)
            return failed("setting the window of samples in flight", rc);
        mosquitto_connect_callback_set(mosq.get(), onConnect);
        mosquitto_publish_callback_set(mosq.get(), onPublish);
        if (!m_target.url.user.empty()) {
            if (const int rc = mosquitto_username_pw_set(
                    mosq.get(), m_target.url.user.c_str(),
                    m_target.password ? m_target.password->c_str() : nullptr);
                rc != MOSQ_ERR_SUCCESS)
                return failed("setting the user name and password", rc);
        }
        if (m_target.url.tls) {
            if (const int rc = mosquitto_int_option(mosq.get(), MOSQ_OPT_TLS_USE_OS_CERTS, 1);
                rc != MOSQ_ERR_SUCCESS)
                return failed("choosing the system's certificates", rc);
            if (const int rc = mosquitto_tls_set(mosq.get(), nullptr, "/etc/ssl/certs", nullptr,
                                                 nullptr, nullptr);
                rc != MOSQ_ERR_SUCCESS)
                return unreachable(rc);
        }
        if (const int rc = mosquitto_will_set(mosq.get(), m_statusTopic.c_str(),
                                              static_cast<int>(m_status.offline.size()),
                                              m_status.offline.data(), 1, true);
            rc != MOSQ_ERR_SUCCESS)
            return failed("setting the offline status as last will", rc);
        m_connack = -1;
        m_acknowledged.clear();
        if (const int rc = mosquitto_connect(mosq.get(), m_target.url.host.c_str(),
                                             m_target.url.port, kKeepAliveSeconds);
            rc != MOSQ_ERR_SUCCESS)
            return unreachable(rc);

        const auto loginBy = Clock::now() + kLoginTimeout;
        while (!stopping()) {
            const int rc = step(mosq.get(), true);
            if (m_connack > 0)
                return refused(m_connack);
            if (rc != MOSQ_ERR_SUCCESS)
                return m_connectedAt ? lost() : unreachable(rc);
            if (m_connack == 0 && !m_connectedAt) {
                m_connectedAt = Clock::now();
                if (const int statusRc = publishStatus(mosq.get(), m_status.online, nullptr);
                    statusRc != MOSQ_ERR_SUCCESS)
                    return failed("publishing the online status", statusRc);
                report(BrokerState::Connected, "Publishing to " + brokerUrlText(m_target.url));
            }
            if (!m_connectedAt) {
                if (Clock::now() > loginBy)
                    return {BrokerState::Unreachable,
                            "The broker " + m_address +
                                " does not answer the login; samples wait in the queue"};
                continue;
            }
            if (!sendAndAcknowledge(mosq.get()))
                return lost();
        }
        if (m_connectedAt)
            sayOffline(mosq.get());
        // The session ends here whatever the broker makes of the goodbye.
        static_cast<void>(mosquitto_disconnect(mosq.get()));
        return {BrokerState::Unreachable, {}};
    }

    // One turn of the connection: waits up to a second for the socket (or
    // the wake pipe, when wakeable) and lets the library read and write.
    int step(mosquitto* mosq, bool wakeable) {
        pollfd fds[2] = {{mosquitto_socket(mosq), POLLIN, 0}, {m_shared->wakeRead, POLLIN, 0}};
        if (mosquitto_want_write(mosq))
            fds[0].events |= POLLOUT;
        ::poll(fds, wakeable ? 2 : 1, wakeable ? 1000 : 100);
        if (wakeable && fds[1].revents)
            drainWake();
        int rc = MOSQ_ERR_SUCCESS;
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP))
            rc = mosquitto_loop_read(mosq, 1);
        if (rc == MOSQ_ERR_SUCCESS && (fds[0].revents & POLLOUT))
            rc = mosquitto_loop_write(mosq, 1);
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_loop_misc(mosq);
        return rc;
    }

    int publishStatus(mosquitto* mosq, const std::string& payload, int* mid) {
        return mosquitto_publish(mosq, mid, m_statusTopic.c_str(), static_cast<int>(payload.size()),
                                 payload.data(), 1, true);
    }

    // A publisher that ends says so itself: the broker sends the last will
    // only for a connection that breaks.
    void sayOffline(mosquitto* mosq) {
        int mid = 0;
        if (publishStatus(mosq, m_status.offline, &mid) != MOSQ_ERR_SUCCESS)
            return;
        const auto until = Clock::now() + kOfflineWait;
        while (Clock::now() < until && step(mosq, false) == MOSQ_ERR_SUCCESS) {
            if (std::find(m_acknowledged.begin(), m_acknowledged.end(), mid) !=
                m_acknowledged.end())
                return;
        }
    }

    // Settles the acknowledgements that came in and sends what fits into the
    // window. False when the session can no longer send.
    bool sendAndAcknowledge(mosquitto* mosq) {
        std::lock_guard lock(m_shared->mutex);
        PublishQueue& queue = m_shared->queue;
        for (const int mid : m_acknowledged) {
            if (const auto it = m_sequenceOfMid.find(mid); it != m_sequenceOfMid.end()) {
                m_tookSamples = queue.acknowledge(it->second) || m_tookSamples;
                m_sequenceOfMid.erase(it);
            }
        }
        m_acknowledged.clear();
        while (queue.inFlight() < static_cast<std::size_t>(kWindow)) {
            const PublishQueue::Message* message = queue.takeNext();
            if (!message)
                break;
            int mid = 0;
            const int rc = mosquitto_publish(mosq, &mid, m_target.url.topic.c_str(),
                                             static_cast<int>(message->payload.size()),
                                             message->payload.data(), 1, false);
            if (rc != MOSQ_ERR_SUCCESS)
                return false;
            m_sequenceOfMid[mid] = message->sequence;
        }
        if (m_shared->drainWanted && queue.empty()) {
            m_shared->drainWanted = false;
            if (Publisher* owner = m_shared->owner)
                QMetaObject::invokeMethod(owner, &Publisher::drained, Qt::QueuedConnection);
        }
        return true;
    }

    std::shared_ptr<Publisher::Shared> m_shared;
    PublishTarget m_target;
    Publisher::Backoff m_backoff;
    Publisher::Status m_status;
    std::string m_address;
    std::string m_statusTopic;
    int m_connack = -1;
    std::optional<Clock::time_point> m_connectedAt; // of the current session
    bool m_tookSamples = false;                     // in the current session
    std::vector<int> m_acknowledged;
    std::unordered_map<int, std::uint64_t> m_sequenceOfMid;
    std::optional<BrokerState> m_lastState;
};

std::string initialiseMqttLibrary() {
    static std::once_flag initialised;
    static int result = MOSQ_ERR_SUCCESS;
    std::call_once(initialised, [] { result = mosquitto_lib_init(); });
    return result == MOSQ_ERR_SUCCESS ? std::string() : reasonOf(result);
}

void startPublisherThread(std::shared_ptr<Publisher::Shared> shared, PublishTarget target,
                          Publisher::Backoff backoff, Publisher::Status status) {
    std::thread([worker = std::make_shared<PublisherWorker>(std::move(shared), std::move(target),
                                                            backoff, std::move(status))] {
        worker->run();
    }).detach();
}

} // namespace zrm
