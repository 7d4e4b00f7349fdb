#include "publish/brokerurl.h"
#include "publish/passwordfile.h"
#include "publish/publishsettings.h"

#include "fuzz/fuzzcheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The outside input of publishing as any bytes: the broker URL of --publish,
// the broker, topic and user of the window's settings, and the first line of
// a password file. Whatever is taken must be something a broker takes, and
// must read back the same; long inputs are grown from short ones so that the
// length limits are reached within libFuzzer's usual input sizes.

using namespace zrm;

namespace {

// Bytes no MQTT text may hold, whatever else the parser checks.
bool plainMqttBytes(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || u == 0xC0 || u == 0xC1 || u >= 0xF5)
            return false;
    }
    return true;
}

void checkUrl(const BrokerUrl& url) {
    FUZZ_CHECK(!url.host.empty());
    FUZZ_CHECK(url.port >= 1 && url.port <= 65535);
    FUZZ_CHECK(!url.topic.empty() && url.topic.size() <= kLongestTopic);
    FUZZ_CHECK(url.topic.find_first_of("+#") == std::string::npos);
    FUZZ_CHECK(plainMqttBytes(url.topic));
    FUZZ_CHECK(url.user.size() <= kLongestMqttText);
    FUZZ_CHECK(plainMqttBytes(url.user));

    std::string error;
    const auto again = parseBrokerUrl(brokerUrlText(url), error);
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->tls == url.tls && again->user == url.user && again->host == url.host &&
               again->port == url.port && again->topic == url.topic);
}

void checkBrokerUrl(std::string_view text) {
    std::string error;
    const auto url = parseBrokerUrl(text, error);
    if (url)
        checkUrl(*url);
    else
        FUZZ_CHECK(!error.empty());
}

// The window's three fields, split at the first two NULs.
void checkSettings(std::string_view text) {
    PublishSettings settings;
    std::string* fields[] = {&settings.broker, &settings.topic, &settings.user};
    for (std::string* field : fields) {
        const std::size_t end = text.find('\0');
        *field = std::string(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    std::string error;
    const auto url = publishUrl(settings, error);
    if (!url)
        return;
    checkUrl(*url);
    FUZZ_CHECK(url->topic == settings.topic && url->user == settings.user);
}

void checkPassword(std::string_view text) {
    std::string error;
    const auto password = passwordFromText(text, error);
    const std::string_view line = text.substr(0, text.find('\n'));
    if (!password) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(!password->empty() && password->size() <= kLongestPassword);
    FUZZ_CHECK(password->find_first_of(std::string_view("\n\0", 2)) == std::string::npos);
    // The first line whole, less a carriage return that ends it.
    FUZZ_CHECK(line == *password || line == *password + "\r");
    // What the writer stores reads back the same. It stores no password with a
    // carriage return, which a file written by hand may hold inside its line.
    if (password->find('\r') != std::string::npos)
        return;
    FUZZ_CHECK(passwordFromText(*password + "\n", error) == password);
    FUZZ_CHECK(passwordFromText(*password + "\r\n", error) == password);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkBrokerUrl(text);
    checkSettings(text);
    checkPassword(text);

    // The same bytes behind a run of filler that ends near one of the limits,
    // the first byte choosing which and where. Only a few inputs grow: a long
    // one costs as much as hundreds of short ones.
    if (size >= 1) {
        const std::size_t shift = (data[0] >> 3) % 16;
        const std::string rest(text.substr(1));
        switch (data[0] % 8) {
        case 1:
            checkPassword(std::string(kLongestPassword - 8 + shift, 'p') + rest);
            break;
        case 2:
            checkBrokerUrl("mqtt://host/" + std::string(kLongestTopic - 8 + shift, 't') + rest);
            break;
        case 3:
            checkBrokerUrl("mqtt://" + std::string(kLongestMqttText - 8 + shift, 'u') + rest +
                           "@host/t");
            break;
        default:
            break;
        }
    }
    return 0;
}
