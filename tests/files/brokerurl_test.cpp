#include "files/brokerurl.h"

#include <gtest/gtest.h>

namespace zrm {
namespace {

struct GoodUrl {
    const char* text;
    bool tls;
    const char* user;
    const char* host;
    int port;
    const char* topic;
};

TEST(BrokerUrlTest, TakesTheUrlApart) {
    const GoodUrl cases[] = {
        {"mqtt://broker/lab", false, "", "broker", 1883, "lab"},
        {"mqtts://broker.lab.example/lab/bench3", true, "", "broker.lab.example", 8883,
         "lab/bench3"},
        {"MQTT://bench@10.0.0.5:1884/a/b/c", false, "bench", "10.0.0.5", 1884, "a/b/c"},
        {"mqtt://[::1]:1885/t", false, "", "::1", 1885, "t"},
        {"mqtts://[fe80::1]/t", true, "", "fe80::1", 8883, "t"},
        {"mqtt://me%40lab@host/bench%201", false, "me@lab", "host", 1883, "bench 1"},
        {"mqtt://host//leading/slash", false, "", "host", 1883, "/leading/slash"},
        {"mqtt://host/mess\xc3\xa4ge", false, "", "host", 1883, "mess\xc3\xa4ge"},
    };
    for (const GoodUrl& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto url = parseBrokerUrl(c.text, error);
        ASSERT_TRUE(url) << error;
        EXPECT_EQ(url->tls, c.tls);
        EXPECT_EQ(url->user, c.user);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->topic, c.topic);
        // Written back and read again, it names the same broker and topic.
        const auto again = parseBrokerUrl(brokerUrlText(*url), error);
        ASSERT_TRUE(again) << brokerUrlText(*url) << ": " << error;
        EXPECT_EQ(again->user, url->user);
        EXPECT_EQ(again->host, url->host);
        EXPECT_EQ(again->port, url->port);
        EXPECT_EQ(again->topic, url->topic);
    }
}

TEST(BrokerUrlTest, RefusesMalformedUrlsWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"tcp://host/t", "must start with mqtt:// or mqtts://"},
        {"mqtt://host", "names no topic"},
        {"mqtt://host/", "names no topic"},
        {"mqtt://user:secret@host/t", "must not hold a password"},
        {"mqtt://@host/t", "user name"},
        {"mqtt://%4@host/t", "user name"},
        {"mqtt:///t", "no valid host"},
        {"mqtt://ho st/t", "no valid host"},
        {"mqtt://host:/t", "1 to 65535"},
        {"mqtt://host:0/t", "1 to 65535"},
        {"mqtt://host:65536/t", "1 to 65535"},
        {"mqtt://host:99999999999/t", "1 to 65535"},
        {"mqtt://host:12a/t", "1 to 65535"},
        {"mqtt://[::1/t", "IPv6"},
        {"mqtt://[::1]x/t", "IPv6"},
        {"mqtt://host/lab/+", "wildcards"},
        {"mqtt://host/lab/%23", "wildcards"},
        {"mqtt://host/a%00b", "topic"},
        {"mqtt://host/a\xff", "topic"},
        {"mqtt://host/a%zz", "topic"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(parseBrokerUrl(text, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

TEST(BrokerUrlTest, WritesNoPasswordAndBracketsIPv6) {
    std::string error;
    const auto url = parseBrokerUrl("mqtts://a%3Ab@[::1]/x%20y", error);
    ASSERT_TRUE(url) << error;
    EXPECT_EQ(url->user, "a:b");
    EXPECT_EQ(brokerAddress(*url), "[::1]:8883");
    EXPECT_EQ(brokerUrlText(*url), "mqtts://a%3Ab@[::1]:8883/x%20y");
}

} // namespace
} // namespace zrm
