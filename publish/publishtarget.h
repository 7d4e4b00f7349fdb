#pragma once

#include "publish/brokerurl.h"

#include <optional>
#include <string>

namespace zrm {

// Where and as whom samples are published.
struct PublishTarget {
    BrokerUrl url;
    std::optional<std::string> password; // only with a user in the URL
};

// The environment variable that may hold the broker password.
inline constexpr const char* kPasswordVariable = "ZRM_MQTT_PASSWORD";

// The target of `record --publish URL [--password-file FILE]`. The password
// comes from FILE (see readPasswordFile) or, without one, from
// environmentPassword (the value of ZRM_MQTT_PASSWORD, null when unset); a
// password set in the environment is not used when the URL names no user,
// but a password file without a user is an error. Nothing on error, with the
// reason in error.
std::optional<PublishTarget> makePublishTarget(const std::string& urlText,
                                               const std::optional<std::string>& passwordFile,
                                               const char* environmentPassword, std::string& error);

} // namespace zrm
