/*
 * Loads and stores the publishing fields of an INI file and turns them into one checked broker
 * URL. Neither reading nor writing judges the text here, so malformed settings show up only when
 * publishUrl is called. It parses twice: first the broker by itself, then the whole URL with user
 * and topic.
 */
#include "publish/publishsettings.h"

#include "base/inifile.h"
#include "publish/passwordfile.h"

namespace zrm {

namespace {

// Longer than any host name, topic or user a lab would type.
constexpr std::size_t kCapacity = 1024;

} // namespace

PublishSettings readPublishSettings(const std::string& iniPath) {
    const IniFile ini(iniPath, std::string(kPublishSection));
    return {ini.readText(publishkey::Broker, "", kCapacity),
            ini.readText(publishkey::Topic, "", kCapacity),
            ini.readText(publishkey::User, "", kCapacity)};
}

std::string writePublishSettings(const std::string& iniPath, const PublishSettings& settings) {
    const IniFile ini(iniPath, std::string(kPublishSection));
    // The first failure ends the loop: after an error at Topic, User has not been tried.
    for (const auto& [key, value] : {std::pair{publishkey::Broker, &settings.broker},
                                     std::pair{publishkey::Topic, &settings.topic},
                                     std::pair{publishkey::User, &settings.user}})
        if (std::string error = ini.writeText(key, *value); !error.empty())
            return error;
    return {};
}

std::optional<BrokerUrl> publishUrl(const PublishSettings& settings, std::string& error) {
    error.clear();
    if (settings.broker.empty())
        return std::nullopt;
    std::string broker = settings.broker;
    if (broker.find("://") == std::string::npos)
        broker = "mqtt://" + broker;
    const std::size_t hostStart = broker.find("://") + 3;
    if (broker.find_first_of("/@", hostStart) != std::string::npos) {
        error = "the broker is only mqtt://HOST[:PORT] or mqtts://HOST[:PORT]; topic and user "
                "have fields of their own";
        return std::nullopt;
    }
    // A fixed topic completes the URL, so the broker is tested before the typed topic, which
    // replaces it below.
    auto url = parseBrokerUrl(broker + "/topic", error);
    if (!url)
        return std::nullopt;
    if (settings.topic.empty()) {
        error = "the topic is empty";
        return std::nullopt;
    }
    url->user = settings.user;
    url->topic = settings.topic;
    // Written back and read again, the user and topic go through the URL's checks.
    return parseBrokerUrl(brokerUrlText(*url), error);
}

std::string passwordFilePath(const std::string& programFolder) {
    return programFolder + "/" + kPasswordFileName;
}

} // namespace zrm
