#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zrm {

// A meter reached over the network instead of a serial port, as the port
// settings, --port and the Com Port dialog name it: tcp://HOST:PORT for raw
// bytes (a serial server's raw mode, a WiFi bridge), rfc2217://HOST:PORT for
// Telnet with the com port option, which also carries the line settings.
struct NetworkPort {
    enum class Mode { Raw, Rfc2217 };
    Mode mode = Mode::Raw;
    std::string host; // a name, an IPv4 address, or an IPv6 address without brackets
    std::uint16_t port = 0;

    // The URL again: the form that names the meter in messages and as the
    // MQTT device (an IPv6 address in brackets).
    std::string url() const;
    // HOST:PORT as messages name it (an IPv6 address in brackets).
    std::string hostAndPort() const;
    bool operator==(const NetworkPort&) const = default;
};

// Whether text names a port by URL ("scheme://…") rather than a device path,
// so that it goes to parseNetworkPort and never to the serial port.
bool looksLikeUrl(std::string_view text);

// Reads tcp://HOST:PORT or rfc2217://HOST:PORT. On a URL without a port, a
// port outside 1 to 65535, an unknown scheme or a malformed host: nothing,
// and the plain reason in error when given.
std::optional<NetworkPort> parseNetworkPort(std::string_view url, std::string* error = nullptr);

} // namespace zrm
