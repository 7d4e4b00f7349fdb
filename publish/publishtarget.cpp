/*
 * Joins a parsed broker URL with a password from at most one source. A given password file decides
 * alone: when reading it yields nothing, the call fails instead of falling back to the
 * environment.
 */
#include "publish/publishtarget.h"

#include "publish/passwordfile.h"

namespace zrm {

std::optional<PublishTarget> makePublishTarget(const std::string& urlText,
                                               const std::optional<std::string>& passwordFile,
                                               const char* environmentPassword,
                                               std::string& error) {
    auto url = parseBrokerUrl(urlText, error);
    if (!url)
        return std::nullopt;
    // The parsed URL is moved out here, so later steps must use target.url.
    PublishTarget target{std::move(*url), std::nullopt};
    if (passwordFile) {
        if (target.url.user.empty()) {
            error = "a password file needs a user in the broker URL (mqtt://USER@HOST/TOPIC)";
            return std::nullopt;
        }
        target.password = readPasswordFile(*passwordFile, error);
        if (!target.password)
            return std::nullopt;
    } else if (environmentPassword && !target.url.user.empty()) {
        target.password = environmentPassword;
    }
    return target;
}

} // namespace zrm
