/*
 * Sends samples to an MQTT broker from a thread of its own, so that callers never wait for the
 * network. Callers push payloads into a queue under a shared mutex and wake the thread through a
 * pipe; the thread polls that pipe together with the broker's socket, publishes what the queue
 * hands out and settles it when the broker acknowledges. When a session ends, unacknowledged
 * samples go back to the queue and a new session follows after a growing pause. State changes and
 * the drained signal return to the publisher's thread as queued Qt calls. Nothing is sent before
 * start, and destruction stops the thread without waiting for the queue to empty.
 */
#include "files/publisher.h"

#include "files/publishqueue.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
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
constexpr auto kFirstBackoff = 1s;
constexpr auto kLongestBackoff = 30s;
// A broker that took the TCP connection but never answered the login.
constexpr auto kLoginTimeout = 15s;
// Upper limit for how long the destructor blocks its caller.
constexpr auto kStopWait = 2s;

std::string reasonOf(int rc) {
    // The cause is in errno here, so it has to be read before another call overwrites it.
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    if (rc == MOSQ_ERR_EAI)
        return "the host name is not known";
    if (rc == MOSQ_ERR_CONN_LOST)
        return "the connection was lost";
    if (rc == MOSQ_ERR_TLS)
        return "the TLS handshake failed (is the certificate trusted by the system?)";
    // The library's texts end in a full stop, which would look wrong inside the parentheses that
    // unreachable puts around them.
    std::string text = mosquitto_strerror(rc);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

// What the publisher and its thread share. Both hold it through a shared_ptr, so it outlives
// whichever of them ends first. The mutex guards the queue, the owner and the flags; the pipe ends
// are set once, before the thread exists.
struct Publisher::Shared {
    explicit Shared(std::size_t capacity) : queue(capacity) {}

    std::mutex mutex;
    std::condition_variable finished;
    PublishQueue queue;
    Publisher* owner = nullptr; // cleared before the publisher goes
    bool stopping = false;
    bool drainWanted = false;
    // True while a wake byte is on its way, so a burst of samples puts one byte into the pipe and
    // not one for each.
    bool woken = false;
    bool done = false;
    int wakeRead = -1;
    int wakeWrite = -1;

    // Runs when the last holder lets go, so the thread never polls a descriptor that is already
    // closed.
    ~Shared() {
        if (wakeRead >= 0)
            ::close(wakeRead);
        if (wakeWrite >= 0)
            ::close(wakeWrite);
    }

    // With the mutex held.
    void wake() {
        // Before start there is no pipe; samples then just collect in the queue.
        if (woken || wakeWrite < 0)
            return;
        woken = true;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(wakeWrite, &byte, 1);
    }
};

// The connection thread: one mosquitto session per connection attempt, so
// nothing of a broken session is resent behind the queue's back.
class PublisherWorker {
  public:
    PublisherWorker(std::shared_ptr<Publisher::Shared> shared, PublishTarget target)
        : m_shared(std::move(shared)), m_target(std::move(target)),
          m_address(brokerAddress(m_target.url)) {}

    void run() {
        // A broker that vanishes mid-write must give an error, not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The mask applies to this thread alone; the rest of the process keeps its own handling of
        // the signal.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        report(BrokerState::Connecting, "Connecting to the broker " + m_address);
        auto backoff = Clock::duration(kFirstBackoff);
        while (!stopping()) {
            const Outcome outcome = session();
            {
                std::lock_guard lock(m_shared->mutex);
                // Samples sent but not acknowledged become sendable again. One that the broker did
                // receive before the break can therefore arrive twice, as QoS 1 allows.
                m_shared->queue.requeueInFlight();
            }
            // A new session numbers its messages afresh, so an old entry could settle the wrong
            // sample.
            m_sequenceOfMid.clear();
            // Failed attempts in a row wait 1, 2, 4, 8, 16 and then 30 seconds; a session that got
            // past the login starts again at 1.
            if (outcome.connected)
                backoff = kFirstBackoff;
            // Has to come before the report: a session ended by stopping returns an empty text.
            if (stopping())
                break;
            report(outcome.state, outcome.text);
            waitOrStop(backoff);
            backoff = std::min<Clock::duration>(backoff * 2, kLongestBackoff);
        }
        std::lock_guard lock(m_shared->mutex);
        m_shared->done = true;
        m_shared->finished.notify_all();
    }

  private:
    struct Outcome {
        BrokerState state;
        std::string text;
        // Whether the login succeeded at some time in this session, not whether the connection
        // still stands.
        bool connected = false;
    };

    bool stopping() {
        std::lock_guard lock(m_shared->mutex);
        return m_shared->stopping;
    }

    // A new sample wakes the poll too, but does not shorten the pause: after a wake 1 second into
    // a 4 second delay, the loop polls again for the remaining 3.
    void waitOrStop(Clock::duration delay) {
        const auto until = Clock::now() + delay;
        while (!stopping()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left <= 0ms)
                return;
            pollfd wake{m_shared->wakeRead, POLLIN, 0};
            ::poll(&wake, 1, static_cast<int>(left.count()));
            drainWake();
        }
    }

    // Callers must look at the shared state after this call. A wake between the last read and the
    // reset of woken writes no byte, but what it announced is already in the queue or the flags.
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
        // The mutex stays held while the call is queued, so the destructor cannot clear the owner
        // and go on between the test and the use.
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
        return {BrokerState::Unreachable,
                "The connection to the broker " + m_address +
                    " was lost; samples wait in the queue",
                true};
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
        // A null client id is accepted only together with a clean session. The last argument comes
        // back to the callbacks as self.
        std::unique_ptr<mosquitto, void (*)(mosquitto*)> mosq(mosquitto_new(nullptr, true, this),
                                                              mosquitto_destroy);
        if (!mosq)
            return unreachable(MOSQ_ERR_NOMEM);
        mosquitto_int_option(mosq.get(), MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        // Matches the limit in sendAndAcknowledge; with the library's lower default, messages
        // would be held back inside it.
        mosquitto_max_inflight_messages_set(mosq.get(), kWindow);
        mosquitto_connect_callback_set(mosq.get(), onConnect);
        mosquitto_publish_callback_set(mosq.get(), onPublish);
        if (!m_target.url.user.empty())
            mosquitto_username_pw_set(mosq.get(), m_target.url.user.c_str(),
                                      m_target.password ? m_target.password->c_str() : nullptr);
        if (m_target.url.tls) {
            // mosquitto_tls_set wants a CA file or folder in any case, so the folder is named
            // besides this option.
            mosquitto_int_option(mosq.get(), MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            if (const int rc = mosquitto_tls_set(mosq.get(), nullptr, "/etc/ssl/certs", nullptr,
                                                 nullptr, nullptr);
                rc != MOSQ_ERR_SUCCESS)
                return unreachable(rc);
        }
        // -1 means no answer yet, 0 an accepted login, and anything above 0 the broker's refusal
        // code.
        m_connack = -1;
        m_acknowledged.clear();
        if (const int rc = mosquitto_connect(mosq.get(), m_target.url.host.c_str(),
                                             m_target.url.port, kKeepAliveSeconds);
            rc != MOSQ_ERR_SUCCESS)
            return unreachable(rc);

        const auto loginBy = Clock::now() + kLoginTimeout;
        bool connected = false;
        while (!stopping()) {
            // The socket is asked for on each round because the library owns it; poll ignores an
            // entry whose descriptor is negative.
            pollfd fds[2] = {{mosquitto_socket(mosq.get()), POLLIN, 0},
                             {m_shared->wakeRead, POLLIN, 0}};
            // Asked for only when data is waiting: an idle socket is nearly always writable, and
            // poll would return at once and spin.
            if (mosquitto_want_write(mosq.get()))
                fds[0].events |= POLLOUT;
            ::poll(fds, 2, 1000);
            if (fds[1].revents)
                drainWake();

            int rc = MOSQ_ERR_SUCCESS;
            if (fds[0].revents & (POLLIN | POLLERR | POLLHUP))
                rc = mosquitto_loop_read(mosq.get(), 1);
            if (rc == MOSQ_ERR_SUCCESS && (fds[0].revents & POLLOUT))
                rc = mosquitto_loop_write(mosq.get(), 1);
            // Keeps the keep-alive going. The one second limit of the poll makes sure it also runs
            // on a silent connection.
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_loop_misc(mosq.get());

            // Tested before rc, because a refusing broker also ends the connection and the general
            // error would hide the reason.
            if (m_connack > 0)
                return refused(m_connack);
            if (rc != MOSQ_ERR_SUCCESS)
                return connected ? lost() : unreachable(rc);
            if (m_connack == 0 && !connected) {
                connected = true;
                report(BrokerState::Connected, "Publishing to " + brokerUrlText(m_target.url));
            }
            if (!connected) {
                if (Clock::now() > loginBy)
                    return {BrokerState::Unreachable,
                            "The broker " + m_address +
                                " does not answer the login; samples wait in the queue"};
                continue;
            }
            if (!sendAndAcknowledge(mosq.get()))
                return lost();
        }
        mosquitto_disconnect(mosq.get());
        return {BrokerState::Unreachable, {}, connected};
    }

    // Settles the acknowledgements that came in and sends what fits into the
    // window. False when the session can no longer send.
    bool sendAndAcknowledge(mosquitto* mosq) {
        std::lock_guard lock(m_shared->mutex);
        PublishQueue& queue = m_shared->queue;
        // Acknowledgements first, since they make room: with 1000 samples in flight and 3
        // acknowledged, 3 more can go out in the same call.
        for (const int mid : m_acknowledged) {
            if (const auto it = m_sequenceOfMid.find(mid); it != m_sequenceOfMid.end()) {
                queue.acknowledge(it->second);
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
            // This sample was taken from the queue but has no entry in the map. Ending the session
            // brings it back through requeueInFlight.
            if (rc != MOSQ_ERR_SUCCESS)
                return false;
            m_sequenceOfMid[mid] = message->sequence;
        }
        // Checked after the acknowledgements are settled. The flag is cleared, so several requests
        // made before the queue empties give one signal.
        if (m_shared->drainWanted && queue.empty()) {
            m_shared->drainWanted = false;
            if (Publisher* owner = m_shared->owner)
                QMetaObject::invokeMethod(owner, &Publisher::drained, Qt::QueuedConnection);
        }
        return true;
    }

    std::shared_ptr<Publisher::Shared> m_shared;
    PublishTarget m_target;
    // Must stay declared after m_target, whose url its initialiser reads.
    std::string m_address;
    // This and the members below belong to the thread alone and need no lock: the mosquitto
    // callbacks run inside the loop calls of session.
    int m_connack = -1;
    std::vector<int> m_acknowledged;
    std::unordered_map<int, std::uint64_t> m_sequenceOfMid;
    std::optional<BrokerState> m_lastState;
};

// Copying the url before target is moved from relies on m_url being declared before m_target in
// the class.
Publisher::Publisher(PublishTarget target, std::size_t capacity, QObject* parent)
    : QObject(parent), m_url(target.url), m_target(std::move(target)),
      m_shared(std::make_shared<Shared>(capacity)) {
    m_shared->owner = this;
}

Publisher::~Publisher() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->owner = nullptr;
    // Without a thread nobody would set done, and the wait below would run its full time.
    if (!m_started)
        return;
    m_shared->stopping = true;
    m_shared->wake();
    // A connection attempt blocked in a host name lookup or a TCP handshake
    // cannot be interrupted; the thread is left to finish on its own then,
    // holding its share of the state.
    m_shared->finished.wait_for(lock, kStopWait, [this] { return m_shared->done; });
}

void Publisher::start() {
    if (m_started)
        return;
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    int fds[2];
    // Non-blocking at both ends: drainWake reads until the pipe is empty, and wake must not block
    // while it holds the mutex.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        deliverState(
            BrokerState::Unreachable,
            QStringLiteral("Cannot publish: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    m_shared->wakeRead = fds[0];
    m_shared->wakeWrite = fds[1];
    // Set only once the pipe exists, so start can be called again after a failure.
    m_started = true;
    // The lambda owns the worker, which keeps it alive for as long as the detached thread runs.
    std::thread([worker = std::make_shared<PublisherWorker>(m_shared, m_target)] {
        worker->run();
    }).detach();
}

void Publisher::publish(std::string payload) {
    bool dropped = false;
    {
        std::lock_guard lock(m_shared->mutex);
        dropped = m_shared->queue.push(std::move(payload));
        m_shared->wake();
    }
    // Drops are counted during a jam and reported by the first push that finds room: three
    // dropping pushes and then a good one give a single signal with 3. The count needs no lock, as
    // the thread never touches it.
    if (dropped)
        ++m_dropped;
    else
        reportDropped();
}

std::size_t Publisher::pending() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->queue.size();
}

void Publisher::notifyWhenDrained() {
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->queue.empty()) {
        // Queued even though the answer is known, so the signal arrives after this call has
        // returned, just as it does from the thread.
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
    // Reset before the signal, so a slot that publishes again does not report the same drops
    // twice.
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
