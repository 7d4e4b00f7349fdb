#pragma once

#include "publish/brokerurl.h"

#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// The [Publish] section of ZRM.ini: where the window publishes its samples.
// The password never goes there; it has a file of its own beside ZRM.ini
// (kPasswordFileName).
inline constexpr std::string_view kPublishSection = "Publish";
namespace publishkey {
inline constexpr std::string_view Broker = "Broker"; // mqtt://HOST[:PORT] or mqtts://…
inline constexpr std::string_view Topic = "Topic";
inline constexpr std::string_view User = "User";
} // namespace publishkey

struct PublishSettings {
    std::string broker; // empty: nothing is published
    std::string topic;
    std::string user;

    bool operator==(const PublishSettings&) const = default;
};

PublishSettings readPublishSettings(const std::string& iniPath);

// Stores the three keys; empty text on success, otherwise the reason.
std::string writePublishSettings(const std::string& iniPath, const PublishSettings& settings);

// The broker URL the settings make: the broker as "[mqtt[s]://]HOST[:PORT]"
// (mqtt:// when no scheme is given), the topic and the user as typed. Nothing
// when they are malformed, with the reason in error; nothing with empty error
// when no broker is set.
std::optional<BrokerUrl> publishUrl(const PublishSettings& settings, std::string& error);

// <program folder>/ZRM.password
std::string passwordFilePath(const std::string& programFolder);

} // namespace zrm
