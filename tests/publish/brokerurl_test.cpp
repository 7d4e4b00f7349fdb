#include "publish/brokerurl.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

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
        {"mqtt://host/a%zz", "topic"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(parseBrokerUrl(text, error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
}

// A broker drops a client that sends such a user name or topic, and the
// client library refuses them; the URL says why at once instead.
TEST(BrokerUrlTest, RefusesUserNamesAndTopicsABrokerCannotTake) {
    const std::string longest(kLongestTopic, 't');
    const std::pair<std::string, std::string> cases[] = {
        {"mqtt://al%0Aice@host/t", "the user name in the broker URL holds a control character"},
        {"mqtt://" + std::string(70000, 'u') + "@host/t",
         "the user name in the broker URL is longer than 65535 bytes"},
        {"mqtt://al%C3ice@host/t", "the user name in the broker URL is not valid UTF-8"},
        {"mqtt://host/a%00b", "the topic in the broker URL holds a control character"},
        {"mqtt://host/lab%0A", "the topic in the broker URL holds a control character"},
        {"mqtt://host/lab%09", "the topic in the broker URL holds a control character"},
        {"mqtt://host/lab%7F", "the topic in the broker URL holds a control character"},
        {"mqtt://host/lab%C2%85", "the topic in the broker URL holds a control character"},
        {"mqtt://host/a\xff", "the topic in the broker URL is not valid UTF-8"},
        {"mqtt://host/a%C3", "the topic in the broker URL is not valid UTF-8"},
        {"mqtt://host/a%C0%AF", "the topic in the broker URL is not valid UTF-8"},
        {"mqtt://host/a%E0%80%AF", "the topic in the broker URL is not valid UTF-8"},
        {"mqtt://host/a%ED%A0%80", "the topic in the broker URL is not valid UTF-8"},
        {"mqtt://host/a%F4%90%80%80", "the topic in the broker URL is not valid UTF-8"},
        {"mqtt://host/a%EF%BF%BF", "the topic in the broker URL holds a Unicode noncharacter"},
        {"mqtt://host/a%F0%9F%BF%BE", "the topic in the broker URL holds a Unicode noncharacter"},
        {"mqtt://host/" + longest + "t", "the topic in the broker URL is longer than 65528 bytes"},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        std::string error;
        EXPECT_FALSE(parseBrokerUrl(text, error));
        EXPECT_EQ(error, reason);
    }
    // The edges that pass: the longest topic (its status topic still fits),
    // the first character after the controls, and the last of Unicode's planes.
    for (const std::string& topic :
         {longest, std::string("a\xc2\xa0"), std::string("\xf4\x8f\xbf\xbd"),
          std::string("\xf0\x9f\x94\x8c")}) {
        std::string error;
        const auto url = parseBrokerUrl("mqtt://host/" + topic, error);
        ASSERT_TRUE(url) << error;
        EXPECT_EQ(url->topic, topic);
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
