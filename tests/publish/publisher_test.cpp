#include "publish/publisher.h"

#include "tests/mqttbroker.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zrm {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::TestBroker;
using test::TestSubscriber;
using test::waitFor;

// Stands for a broker's port while the broker is away: it takes each
// connection and drops it at once, counting the attempts.
class StandIn {
  public:
    explicit StandIn(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 8) != 0) {
            const std::string reason = std::strerror(errno);
            ::close(m_fd);
            throw std::runtime_error("the stand-in cannot listen on port " + std::to_string(port) +
                                     ": " + reason);
        }
    }
    ~StandIn() { ::close(m_fd); }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    int attempts() {
        for (int fd; (fd = ::accept(m_fd, nullptr, nullptr)) >= 0; ++m_attempts)
            ::close(fd);
        return m_attempts;
    }

  private:
    int m_fd;
    int m_attempts = 0;
};

class PublisherTest : public ::testing::Test {
  protected:
    void TearDown() override { fs::remove_all(folder); }

    std::unique_ptr<Publisher> publisher(const std::string& url,
                                         std::optional<std::string> password = {},
                                         std::size_t capacity = Publisher::kDefaultCapacity) {
        std::string error;
        auto parsed = parseBrokerUrl(url, error);
        EXPECT_TRUE(parsed) << error;
        return publisher(PublishTarget{*parsed, std::move(password)}, capacity);
    }

    std::unique_ptr<Publisher> publisher(PublishTarget target,
                                         std::size_t capacity = Publisher::kDefaultCapacity) {
        auto result = std::make_unique<Publisher>(std::move(target), capacity);
        QObject::connect(result.get(), &Publisher::stateChanged,
                         [this](BrokerState state, const QString& text) {
                             states.push_back(text.toStdString());
                             if (state == BrokerState::Connected)
                                 connectedAtMs.push_back(clock.elapsed());
                         });
        QObject::connect(result.get(), &Publisher::droppingStarted, [this](const QString& text) {
            droppingStarted.push_back(text.toStdString());
        });
        QObject::connect(
            result.get(), &Publisher::samplesDropped,
            [this](quint64, const QString& text) { dropped.push_back(text.toStdString()); });
        return result;
    }

    static std::vector<std::string> numbered(int from, int to) {
        std::vector<std::string> payloads;
        for (int i = from; i <= to; ++i)
            payloads.push_back("{\"number\":" + std::to_string(i) + "}");
        return payloads;
    }

    fs::path folder = test::makeTempFolder("zrm-publisher");
    const Publisher::Status status{R"({"status":"online","device":"b1"})",
                                   R"({"status":"offline","device":"b1"})"};
    std::vector<std::string> states, droppingStarted, dropped;
    QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    std::vector<qint64> connectedAtMs;
};

TEST_F(PublisherTest, EverySampleArrivesOnceAndInOrder) {
    TestBroker broker(folder);
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/bench1");
    auto pub = publisher(broker.url("lab/bench1"));
    pub->start(status);
    const auto sent = numbered(1, 3000);
    for (const auto& payload : sent)
        pub->publish(payload);
    bool drained = false;
    QObject::connect(pub.get(), &Publisher::drained, [&] { drained = true; });
    pub->notifyWhenDrained();
    ASSERT_TRUE(waitFor([&] { return drained; }));
    EXPECT_EQ(pub->pending(), 0u);
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= sent.size(); }));
    EXPECT_EQ(subscriber.payloads(), sent);
    EXPECT_EQ(pub->state(), BrokerState::Connected);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), "Publishing to " + broker.url("lab/bench1"));
}

TEST_F(PublisherTest, SamplesWaitForABrokerThatComesLaterAndAFullQueueDropsTheOldest) {
    TestBroker broker(folder);
    broker.start(); // to learn its port
    broker.stop();
    auto pub = publisher(broker.url("lab/late"), {}, 5);
    pub->start(status);
    ASSERT_TRUE(waitFor([&] { return pub->state() == BrokerState::Unreachable; }));
    EXPECT_NE(states.back().find("is unreachable (Connection refused); samples wait"),
              std::string::npos)
        << states.back();

    for (const auto& payload : numbered(1, 8))
        pub->publish(payload);
    // Said once as dropping starts; the number comes when it is known.
    EXPECT_EQ(droppingStarted,
              std::vector<std::string>{"The publish queue is full: the oldest samples are "
                                       "dropped until the broker takes the queue again (the log "
                                       "files hold them)"});
    EXPECT_TRUE(dropped.empty());

    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/late");
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= 5; }));
    // The subscriber may see the last sample before the publisher's thread has
    // marked it sent; once the broker has acknowledged the queue, the next
    // sample brings the count.
    ASSERT_TRUE(waitFor([&] { return pub->pending() == 0; }));
    pub->publish("{\"number\":9}");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], "The publish queue was full: the 3 oldest samples were dropped (the "
                          "log files hold them)");
    pub->reportDropped();
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_EQ(droppingStarted.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= 6; }));
    EXPECT_EQ(subscriber.payloads(), numbered(4, 9));
}

TEST_F(PublisherTest, AnEndingRunCutsTheBackoffShortAndTriesEverySecond) {
    TestBroker broker(folder);
    broker.start(); // to learn its port
    broker.stop();
    auto pub = publisher(broker.url("lab/drain"));
    pub->setBackoff({30s, 30s});
    pub->start(status);
    ASSERT_TRUE(waitFor([&] { return pub->state() == BrokerState::Unreachable; }));
    auto standIn = std::make_unique<StandIn>(broker.port());
    pub->publish("last");
    bool drained = false;
    QObject::connect(pub.get(), &Publisher::drained, [&] { drained = true; });
    pub->notifyWhenDrained();
    // The drain tries at once instead of after the backoff, and the broker
    // is still away then; within a second of that try comes the next one.
    ASSERT_TRUE(waitFor([&] { return standIn->attempts() >= 1; }, 10s));
    standIn.reset();
    broker.start();
    EXPECT_TRUE(waitFor([&] { return drained; }, 10s));
}

TEST_F(PublisherTest, ABrokerThatDropsEachConnectionAtOnceIsAskedLessAndLessOften) {
    TestBroker broker(folder);
    // Every sample is too big for this broker: it drops the client that sends one.
    broker.configure("max_packet_size 512");
    broker.start();
    TestSubscriber statusSubscriber(broker.port(), "lab/big/status");
    auto pub = publisher(broker.url("lab/big"));
    pub->setBackoff({100ms, 30s});
    pub->start(status);
    pub->publish(std::string(1000, 'x'));
    ASSERT_TRUE(waitFor([&] { return connectedAtMs.size() >= 6; }, 20s)) << states.back();
    // 100, 200, 400, 800 and 1600 ms between the attempts, not 100 ms each.
    EXPECT_GE(connectedAtMs[5] - connectedAtMs[4], 1000) << connectedAtMs[4];
    // The broker sends the last will for a connection it drops.
    ASSERT_TRUE(waitFor([&] { return statusSubscriber.count() >= 2; }));
    EXPECT_EQ(statusSubscriber.payloads()[0], status.online);
    EXPECT_EQ(statusSubscriber.payloads()[1], status.offline);
}

TEST_F(PublisherTest, TheRetainedStatusIsOnlineWhileConnectedAndOfflineAtTheEnd) {
    TestBroker broker(folder);
    broker.start();
    auto pub = publisher(broker.url("lab/st"));
    pub->start(status);
    ASSERT_TRUE(waitFor([&] { return pub->state() == BrokerState::Connected; }));
    // A dashboard that subscribes later still learns the status.
    TestSubscriber late(broker.port(), "lab/st/status");
    ASSERT_TRUE(waitFor([&] { return late.count() >= 1; }));
    EXPECT_EQ(late.payloads()[0], status.online);
    pub.reset();
    ASSERT_TRUE(waitFor([&] { return late.count() >= 2; }));
    EXPECT_EQ(late.payloads()[1], status.offline);
    TestSubscriber later(broker.port(), "lab/st/status");
    ASSERT_TRUE(waitFor([&] { return later.count() >= 1; }));
    EXPECT_EQ(later.payloads(), std::vector<std::string>{status.offline});
}

TEST_F(PublisherTest, AUserNameTheLibraryRefusesIsNotDroppedForAnAnonymousLogin) {
    TestBroker broker(folder);
    broker.start();
    std::string error;
    auto url = parseBrokerUrl(broker.url("lab/user"), error);
    ASSERT_TRUE(url) << error;
    url->user = "al\nice"; // past the URL's checks, as a caller might
    auto pub = publisher(PublishTarget{*url, "pw"});
    pub->start(status);
    ASSERT_TRUE(waitFor([&] { return pub->state() != BrokerState::Connecting; }));
    EXPECT_EQ(pub->state(), BrokerState::Unreachable);
    EXPECT_NE(states.back().find("setting the user name and password failed"), std::string::npos)
        << states.back();
}

TEST_F(PublisherTest, ABrokerWithPasswordsTakesTheRightOneAndRefusesOthers) {
    TestBroker broker(folder, "bench", "right horse");
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/pw", "bench", "right horse");

    auto wrong = publisher(broker.url("lab/pw", "bench"), "wrong");
    wrong->start(status);
    ASSERT_TRUE(waitFor([&] { return wrong->state() == BrokerState::Refused; }));
    EXPECT_EQ(states.back(), "The broker 127.0.0.1:" + std::to_string(broker.port()) +
                                 " refused the user name or password");
    wrong->publish("kept for later");
    EXPECT_EQ(wrong->pending(), 1u);
    wrong.reset();

    auto anonymous = publisher(broker.url("lab/pw"));
    anonymous->start(status);
    ASSERT_TRUE(waitFor([&] { return anonymous->state() == BrokerState::Refused; }));
    EXPECT_NE(states.back().find("refused the login: it wants a user name and password"),
              std::string::npos)
        << states.back();
    anonymous.reset();

    auto right = publisher(broker.url("lab/pw", "bench"), "right horse");
    right->start(status);
    right->publish("hello");
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= 1; }));
    EXPECT_EQ(subscriber.payloads(), std::vector<std::string>{"hello"});
}

TEST_F(PublisherTest, TlsChecksTheBrokerCertificateAgainstTheTrustedOnes) {
    TestBroker broker(folder);
    const std::string certificate = broker.enableTls();
    broker.start();
    const std::string url = "mqtts://localhost:" + std::to_string(broker.port()) + "/lab/tls";

    auto untrusted = publisher(url);
    untrusted->start(status);
    ASSERT_TRUE(waitFor([&] { return untrusted->state() == BrokerState::Unreachable; }));
    EXPECT_NE(states.back().find("the TLS handshake failed"), std::string::npos) << states.back();
    untrusted.reset();

    // OpenSSL adds the certificates SSL_CERT_FILE names to the system's.
    ::setenv("SSL_CERT_FILE", certificate.c_str(), 1);
    auto trusted = publisher(url);
    trusted->start(status);
    const bool connected = waitFor([&] { return trusted->state() == BrokerState::Connected; });
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(connected) << states.back();
}

} // namespace
} // namespace zrm
