/*
 * Runs a Publisher against a real broker process or port and checks what a separate subscriber
 * receives. The fixture's helper builds each publisher and collects the texts of its stateChanged
 * and samplesDropped signals in two vectors, so the tests can compare the wording as well as the
 * state. Work goes on asynchronously after start(), so each test waits for a state, a signal or a
 * message count before it checks the result. Payloads published before a connection exists stay
 * queued, up to the capacity, and go out in order once the broker accepts the login.
 */
#include "files/publisher.h"

#include "tests/mqttbroker.h"
#include "tests/support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zrm {
namespace {

namespace fs = std::filesystem;

using test::TestBroker;
using test::TestSubscriber;
using test::waitFor;

class PublisherTest : public ::testing::Test {
  protected:
    void TearDown() override { fs::remove_all(folder); }

    // The signal handlers capture the fixture and append to its vectors, so a publisher must be
    // destroyed before the fixture is. Keeping it in a local variable of the test body ensures
    // that. Several publishers in one test share the same vectors.
    std::unique_ptr<Publisher> publisher(const std::string& url,
                                         std::optional<std::string> password = {},
                                         std::size_t capacity = Publisher::kDefaultCapacity) {
        std::string error;
        auto parsed = parseBrokerUrl(url, error);
        EXPECT_TRUE(parsed) << error;
        auto result =
            std::make_unique<Publisher>(PublishTarget{*parsed, std::move(password)}, capacity);
        // Connected before the caller can run start(), so the first state change is recorded too.
        QObject::connect(
            result.get(), &Publisher::stateChanged,
            [this](BrokerState, const QString& text) { states.push_back(text.toStdString()); });
        QObject::connect(
            result.get(), &Publisher::samplesDropped,
            [this](quint64, const QString& text) { dropped.push_back(text.toStdString()); });
        return result;
    }

    // Both ends are included: numbered(4, 8) gives five payloads. The number in each text makes a
    // lost, repeated or reordered sample show up in a plain vector comparison.
    static std::vector<std::string> numbered(int from, int to) {
        std::vector<std::string> payloads;
        for (int i = from; i <= to; ++i)
            payloads.push_back("{\"number\":" + std::to_string(i) + "}");
        return payloads;
    }

    fs::path folder = test::makeTempFolder("zrm-publisher");
    std::vector<std::string> states, dropped;
};

TEST_F(PublisherTest, EverySampleArrivesOnceAndInOrder) {
    TestBroker broker(folder);
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/bench1");
    auto pub = publisher(broker.url("lab/bench1"));
    pub->start();
    const auto sent = numbered(1, 3000);
    for (const auto& payload : sent)
        pub->publish(payload);
    bool drained = false;
    // The handler has to be in place before notifyWhenDrained(), or a signal sent at once for an
    // empty queue would be missed.
    QObject::connect(pub.get(), &Publisher::drained, [&] { drained = true; });
    pub->notifyWhenDrained();
    ASSERT_TRUE(waitFor([&] { return drained; }));
    EXPECT_EQ(pub->pending(), 0u);
    // An empty publisher queue doesn't yet mean that the subscriber has read everything, so its
    // count needs a wait of its own.
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= sent.size(); }));
    EXPECT_EQ(subscriber.payloads(), sent);
    EXPECT_EQ(pub->state(), BrokerState::Connected);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), "Publishing to " + broker.url("lab/bench1"));
}

TEST_F(PublisherTest, SamplesWaitForABrokerThatComesLaterAndAFullQueueDropsTheOldest) {
    TestBroker broker(folder);
    auto pub = publisher(broker.url("lab/late"), {}, 5);
    pub->start();
    ASSERT_TRUE(waitFor([&] { return pub->state() == BrokerState::Unreachable; }));
    EXPECT_NE(states.back().find("is unreachable (Connection refused); samples wait"),
              std::string::npos)
        << states.back();

    // With room for 5, samples 6, 7 and 8 push out 1, 2 and 3, which leaves 4 to 8 for the broker
    // that starts later.
    for (const auto& payload : numbered(1, 8))
        pub->publish(payload);
    EXPECT_TRUE(dropped.empty()); // said once, not for every sample
    pub->reportDropped();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0], "The publish queue was full: the 3 oldest samples were dropped (the "
                          "log files hold them)");
    // The first report used up the count of 3. Without new drops a second report stays silent.
    pub->reportDropped();
    EXPECT_EQ(dropped.size(), 1u);

    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/late");
    ASSERT_TRUE(waitFor([&] { return subscriber.count() >= 5; }));
    EXPECT_EQ(subscriber.payloads(), numbered(4, 8));
}

TEST_F(PublisherTest, ABrokerWithPasswordsTakesTheRightOneAndRefusesOthers) {
    TestBroker broker(folder, "bench", "right horse");
    broker.start();
    TestSubscriber subscriber(broker.port(), "lab/pw", "bench", "right horse");

    auto wrong = publisher(broker.url("lab/pw", "bench"), "wrong");
    wrong->start();
    ASSERT_TRUE(waitFor([&] { return wrong->state() == BrokerState::Refused; }));
    EXPECT_EQ(states.back(), "The broker 127.0.0.1:" + std::to_string(broker.port()) +
                                 " refused the user name or password");
    // A refused login doesn't stop publish() from queueing, so the sample counts as pending.
    wrong->publish("kept for later");
    EXPECT_EQ(wrong->pending(), 1u);
    // Ends this publisher first, so that states.back() below can only come from the next one.
    wrong.reset();

    auto anonymous = publisher(broker.url("lab/pw"));
    anonymous->start();
    ASSERT_TRUE(waitFor([&] { return anonymous->state() == BrokerState::Refused; }));
    EXPECT_NE(states.back().find("refused the login: it wants a user name and password"),
              std::string::npos)
        << states.back();
    anonymous.reset();

    auto right = publisher(broker.url("lab/pw", "bench"), "right horse");
    right->start();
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
    untrusted->start();
    // A certificate that fails the check counts as Unreachable, unlike a rejected password, which
    // gives Refused.
    ASSERT_TRUE(waitFor([&] { return untrusted->state() == BrokerState::Unreachable; }));
    EXPECT_NE(states.back().find("the TLS handshake failed"), std::string::npos) << states.back();
    untrusted.reset();

    // OpenSSL adds the certificates SSL_CERT_FILE names to the system's.
    ::setenv("SSL_CERT_FILE", certificate.c_str(), 1);
    // Created and started while the variable is set, because the certificates are looked up during
    // this publisher's own TLS setup.
    auto trusted = publisher(url);
    trusted->start();
    // The result is kept rather than asserted here, so the variable is removed even when the wait
    // fails and later tests in the process don't inherit it.
    const bool connected = waitFor([&] { return trusted->state() == BrokerState::Connected; });
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(connected) << states.back();
}

} // namespace
} // namespace zrm
