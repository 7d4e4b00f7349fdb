#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// Where readings are published: mqtt://[USER@]HOST[:PORT]/TOPIC, or mqtts://
// for TLS checked against the system's certificate store.
struct BrokerUrl {
    bool tls = false;
    std::string user; // empty: no login
    std::string host; // an IPv6 address without its brackets
    int port = 0;     // 1883, or 8883 with TLS, when the URL gives none
    std::string topic;
};

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttTlsPort = 8883;

// The retained status of the publisher goes to TOPIC + kStatusTopicSuffix.
inline constexpr std::string_view kStatusTopicSuffix = "/status";
// The longest user name or topic, in bytes: an MQTT text's length is 16 bits.
// A topic leaves room for its status topic.
inline constexpr std::size_t kLongestMqttText = 65535;
inline constexpr std::size_t kLongestTopic = kLongestMqttText - kStatusTopicSuffix.size();

// The URL taken apart; nothing when it is malformed, with the reason in error.
// The scheme is mqtt or mqtts in any letter case; user and topic may carry
// %XX escapes ("%40" for an "@" in a user name). A password in the URL is
// refused, since a command line is visible to every user of the machine. User
// and topic must be texts a broker takes: valid UTF-8 without control
// characters or Unicode noncharacters, no longer than kLongestMqttText and
// kLongestTopic. The topic must be a publish topic: not empty, no wildcards
// "+" or "#".
std::optional<BrokerUrl> parseBrokerUrl(std::string_view text, std::string& error);

// host:port as messages name the broker ("[::1]:1883" for IPv6).
std::string brokerAddress(const BrokerUrl& url);

// The URL written back, with the user but never a password, escaped so that
// parseBrokerUrl reads the same parts.
std::string brokerUrlText(const BrokerUrl& url);

} // namespace zrm
