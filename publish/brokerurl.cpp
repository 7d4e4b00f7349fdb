/*
 * Splits a broker URL into TLS choice, user, host, port and topic, and writes such a record back
 * as text. parseBrokerUrl cuts the text from left to right and checks each part as it goes; the
 * first problem fills the caller's error text and ends the parse without a result. User and topic
 * are unescaped before their content is checked, so an escaped character meets the same rules as a
 * plain one. brokerUrlText escapes what would otherwise be taken for a separator.
 */
#include "publish/brokerurl.h"

#include <algorithm>
#include <cctype>

namespace zrm {

namespace {

// Only text is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return std::tolower(static_cast<unsigned char>(t)) == p;
           });
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Turns each %XX into one byte, so "%41" gives 4 * 16 + 1 = 65, the letter A. The result may hold
// any byte, zero included, which is why the callers pass it through mqttTextProblem.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both hex digits must exist: in "a%4" the sign is at 1 and the size is 3, so the text is
        // refused before reading past its end.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Why text cannot go to a broker as a user name or topic; empty when it can.
// MQTT texts are UTF-8 without control characters or noncharacters: the client
// library refuses the others, and a broker drops a client that sends them.
std::string mqttTextProblem(std::string_view text, std::size_t longest) {
    if (text.size() > longest)
        return "is longer than " + std::to_string(longest) + " bytes";
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int more = 0;
        char32_t code = c;
        // The lowest and highest second byte keep out overlong forms,
        // surrogates and code points beyond U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80) {
            more = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return "is not valid UTF-8";
        }
        // i + more is the index of the character's last byte, so a sequence cut off by the end of
        // the text is caught before the loop reads it.
        if (i + more >= text.size())
            return "is not valid UTF-8";
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return "is not valid UTF-8";
            // Each further byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
            return "holds a control character";
        // The mask ignores the lowest bit and the bits above 16, so it matches the last two code
        // points of each plane, such as U+FFFE and U+1FFFF.
        if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
            return "holds a Unicode noncharacter";
        i += more + 1;
    }
    return {};
}

bool isHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// The percent sign is in neither keep list used below, so it is itself escaped and unescape
// restores the original text. Bytes from 0x80 up pass unchanged, which leaves UTF-8 characters
// readable.
std::string escape(std::string_view text, std::string_view keep) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || keep.find(c) != std::string_view::npos || u >= 0x80) {
            out += c;
        } else {
            out += '%';
            out += digits[u >> 4];
            out += digits[u & 15];
        }
    }
    return out;
}

} // namespace

std::optional<BrokerUrl> parseBrokerUrl(std::string_view text, std::string& error) {
    BrokerUrl url;
    if (startsWithNoCase(text, "mqtts://")) {
        url.tls = true;
        text.remove_prefix(8);
    } else if (startsWithNoCase(text, "mqtt://")) {
        text.remove_prefix(7);
    } else {
        error = "the broker URL must start with mqtt:// or mqtts://";
        return std::nullopt;
    }

    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos || slash + 1 == text.size()) {
        error = "the broker URL names no topic (mqtt://HOST/TOPIC)";
        return std::nullopt;
    }
    std::string_view authority = text.substr(0, slash);
    const std::string_view topic = text.substr(slash + 1);

    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = authority.substr(0, at);
        // Looked for before unescaping, so a colon that belongs to the user name can be given as
        // %3A.
        if (user.find(':') != std::string_view::npos) {
            error = "the broker URL must not hold a password; give it in ZRM_MQTT_PASSWORD or "
                    "a password file";
            return std::nullopt;
        }
        const auto decoded = unescape(user);
        if (!decoded || decoded->empty()) {
            error = "the user name in the broker URL is empty or malformed";
            return std::nullopt;
        }
        if (const std::string problem = mqttTextProblem(*decoded, kLongestMqttText);
            !problem.empty()) {
            error = "the user name in the broker URL " + problem;
            return std::nullopt;
        }
        url.user = *decoded;
        authority.remove_prefix(at + 1);
    }

    // Empty means that no port was given and the default applies. A colon with nothing after it is
    // stored as "x", which fails the digit test below instead of passing for a missing port.
    std::string_view portText;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        // A closing bracket at position 1 means "[]", an empty address.
        if (close == std::string_view::npos || close == 1) {
            error = "the broker URL has a malformed IPv6 address";
            return std::nullopt;
        }
        const std::string_view address = authority.substr(1, close - 1);
        if (!std::all_of(address.begin(), address.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            })) {
            error = "the broker URL has a malformed IPv6 address";
            return std::nullopt;
        }
        // The host is kept without its brackets; brokerAddress puts them back when it finds a
        // colon.
        url.host = address;
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':')) {
                error = "the broker URL has a malformed IPv6 address";
                return std::nullopt;
            }
            portText = rest.substr(1);
            if (portText.empty())
                portText = "x";
        }
    } else {
        // The first colon ends the host, so an IPv6 address without brackets is refused: "::1"
        // leaves an empty host, and "fe80::1" leaves ":1" as the port.
        const std::size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty())
                portText = "x";
        }
        if (url.host.empty() || !std::all_of(url.host.begin(), url.host.end(), isHostCharacter)) {
            error = "the broker URL names no valid host";
            return std::nullopt;
        }
    }

    url.port = url.tls ? kMqttTlsPort : kMqttPort;
    if (!portText.empty()) {
        int port = 0;
        for (const char c : portText) {
            // Testing port before it grows keeps it at 655359 or less, so a long row of digits
            // cannot overflow the int.
            if (!std::isdigit(static_cast<unsigned char>(c)) || port > 65535) {
                port = -1;
                break;
            }
            port = port * 10 + (c - '0');
        }
        if (port < 1 || port > 65535) {
            error = "the port in the broker URL must be a number from 1 to 65535";
            return std::nullopt;
        }
        url.port = port;
    }

    const auto decodedTopic = unescape(topic);
    if (!decodedTopic) {
        error = "the topic in the broker URL is malformed";
        return std::nullopt;
    }
    if (const std::string problem = mqttTextProblem(*decodedTopic, kLongestTopic);
        !problem.empty()) {
        error = "the topic in the broker URL " + problem;
        return std::nullopt;
    }
    // Checked on the unescaped topic, so %23 is refused just like #.
    if (decodedTopic->find_first_of("+#") != std::string::npos) {
        error = "the topic in the broker URL must not hold the wildcards + or #";
        return std::nullopt;
    }
    url.topic = *decodedTopic;
    return url;
}

std::string brokerAddress(const BrokerUrl& url) {
    // A colon can only come from an IPv6 address, as isHostCharacter does not allow one in a host
    // name.
    const bool v6 = url.host.find(':') != std::string::npos;
    return (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
}

// The port is written even when it is the default. The slash is kept in the topic but escaped in
// the user name, where parseBrokerUrl would take it for the end of the host part.
std::string brokerUrlText(const BrokerUrl& url) {
    std::string text = url.tls ? "mqtts://" : "mqtt://";
    if (!url.user.empty())
        text += escape(url.user, "-._~") + "@";
    return text + brokerAddress(url) + "/" + escape(url.topic, "-._~/!$&'()*,;=");
}

} // namespace zrm
