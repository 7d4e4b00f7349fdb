/*
 * Turns the URL of a network meter into mode, host and port, and back into text. parseNetworkPort
 * works from left to right: the scheme picks the mode, a leading bracket picks the IPv6 path, and
 * both paths leave the port's text for one shared number check. Each refusal goes through refuse,
 * which stores a reason that quotes what the user typed.
 */
#include "link/networkport.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace zrm {

namespace {

constexpr std::string_view kRaw = "tcp://";
constexpr std::string_view kRfc2217 = "rfc2217://";

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Lets a caller report and return in one statement; error may be null, and then only the empty
// result tells of the failure.
std::optional<NetworkPort> refuse(std::string* error, std::string reason) {
    if (error)
        *error = std::move(reason);
    return std::nullopt;
}

} // namespace

std::string NetworkPort::hostAndPort() const {
    // Only an IPv6 address can hold a colon here, since parsing refuses one in a name. Without
    // brackets its last group could not be told from the port.
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? '[' + host + ']' : host) + ':' + std::to_string(port);
}

std::string NetworkPort::url() const {
    return std::string(mode == Mode::Raw ? kRaw : kRfc2217) + hostAndPort();
}

bool looksLikeUrl(std::string_view text) {
    const auto scheme = text.find("://");
    return scheme != std::string_view::npos && scheme > 0 &&
           std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(scheme),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

std::optional<NetworkPort> parseNetworkPort(std::string_view url, std::string* error) {
    const std::string text(url);
    NetworkPort port;
    std::string_view rest;
    if (url.starts_with(kRaw)) {
        port.mode = NetworkPort::Mode::Raw;
        rest = url.substr(kRaw.size());
    } else if (url.starts_with(kRfc2217)) {
        port.mode = NetworkPort::Mode::Rfc2217;
        rest = url.substr(kRfc2217.size());
    } else {
        const auto scheme = url.find("://");
        return refuse(error,
                      "Unknown kind of port " +
                          std::string(url.substr(
                              0, scheme == std::string_view::npos ? url.size() : scheme + 3)) +
                          ": a network meter is tcp://HOST:PORT or rfc2217://HOST:PORT");
    }

    std::string_view portText;
    if (rest.starts_with('[')) {
        const auto close = rest.find(']');
        if (close == std::string_view::npos)
            return refuse(error, text + " has an IPv6 address without its closing ]");
        port.host = std::string(rest.substr(1, close - 1));
        std::array<unsigned char, 16> address{};
        if (::inet_pton(AF_INET6, port.host.c_str(), address.data()) != 1)
            return refuse(error, text + ": \"" + port.host + "\" is no IPv6 address");
        rest.remove_prefix(close + 1);
        if (!rest.starts_with(':'))
            return refuse(error, text + " has no port: write " +
                                     std::string(url.substr(0, url.size() - rest.size())) +
                                     ":PORT");
        portText = rest.substr(1);
    } else {
        // The last colon is the split, so an address without brackets such as "::1:4000" gives the
        // host "::1", which the character check refuses with the hint about brackets.
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos)
            return refuse(error, text + " has no port: write " + text + ":PORT");
        port.host = std::string(rest.substr(0, colon));
        portText = rest.substr(colon + 1);
        if (port.host.empty() || !std::all_of(port.host.begin(), port.host.end(), isNameCharacter))
            return refuse(error, text + ": \"" + port.host +
                                     "\" is no host name or address (an IPv6 address goes in "
                                     "brackets: [::1])");
    }

    unsigned number = 0;
    const auto [end, problem] =
        std::from_chars(portText.data(), portText.data() + portText.size(), number);
    const bool digitsOnly = !portText.empty() && end == portText.data() + portText.size();
    // On overflow from_chars leaves number at 0 but still reads to the end of the digits. 65536
    // stands in for the value, so "99999999999" is refused below as out of range rather than as no
    // number.
    if (digitsOnly && problem == std::errc::result_out_of_range)
        number = 65536;
    else if (!digitsOnly || problem != std::errc{})
        return refuse(error, text + ": the port \"" + std::string(portText) +
                                 "\" is not a number from 1 to 65535");
    if (number < 1 || number > 65535)
        return refuse(error, text + ": the port " + std::string(portText) +
                                 " is out of range (1 to 65535)");
    port.port = static_cast<std::uint16_t>(number);
    return port;
}

} // namespace zrm
