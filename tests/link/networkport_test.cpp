/*
 * Checks how port text becomes a NetworkPort and how it is turned down. Good URLs are parsed and
 * written back, bad ones must give an exact message, and looksLikeUrl decides which texts count as
 * URLs at all. Nothing here opens a connection; the tables hold text and expected results only.
 */
#include "link/networkport.h"

#include <gtest/gtest.h>

#include <string>

namespace zrm {
namespace {

using Mode = NetworkPort::Mode;

// Hosts are kept without their brackets, so [::1] is stored as ::1, and url() has to put the
// brackets back. Ports 1 and 65535 are the two ends of the accepted range.
TEST(NetworkPort, UrlsOfBothModesWithNamesAndAddresses) {
    const struct {
        const char* url;
        Mode mode;
        const char* host;
        std::uint16_t port;
    } cases[] = {
        {"tcp://127.0.0.1:2000", Mode::Raw, "127.0.0.1", 2000},
        {"rfc2217://bench-pi.local:7000", Mode::Rfc2217, "bench-pi.local", 7000},
        {"tcp://[::1]:1", Mode::Raw, "::1", 1},
        {"rfc2217://[fe80::1:2]:65535", Mode::Rfc2217, "fe80::1:2", 65535},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto port = parseNetworkPort(c.url, &error);
        ASSERT_TRUE(port) << c.url << ": " << error;
        EXPECT_EQ(*port, (NetworkPort{c.mode, c.host, c.port})) << c.url;
        EXPECT_EQ(port->url(), c.url);
    }
}

// The whole message is compared, so rewording one in the parser means changing it here too. A
// number too long for 32 bits, 99999999999, must still be reported as out of range and not as text
// that is no number.
TEST(NetworkPort, BadUrlsSayWhatIsWrongBeforeAnythingOpens) {
    const struct {
        const char* url;
        const char* reason;
    } cases[] = {
        {"tcp://127.0.0.1", "tcp://127.0.0.1 has no port: write tcp://127.0.0.1:PORT"},
        {"tcp://[::1]", "tcp://[::1] has no port: write tcp://[::1]:PORT"},
        {"tcp://127.0.0.1:0", "tcp://127.0.0.1:0: the port 0 is out of range (1 to 65535)"},
        {"tcp://127.0.0.1:65536",
         "tcp://127.0.0.1:65536: the port 65536 is out of range (1 to 65535)"},
        {"tcp://h:99999999999",
         "tcp://h:99999999999: the port 99999999999 is out of range (1 to 65535)"},
        {"tcp://h:20x0", "tcp://h:20x0: the port \"20x0\" is not a number from 1 to 65535"},
        {"tcp://h:", "tcp://h:: the port \"\" is not a number from 1 to 65535"},
        {"tcp://:2000",
         "tcp://:2000: \"\" is no host name or address (an IPv6 address goes in brackets: [::1])"},
        {"tcp://::1:2000", "tcp://::1:2000: \"::1\" is no host name or address (an IPv6 address "
                           "goes in brackets: [::1])"},
        {"tcp://[::g]:2000", "tcp://[::g]:2000: \"::g\" is no IPv6 address"},
        {"tcp://[::1:2000", "tcp://[::1:2000 has an IPv6 address without its closing ]"},
        {"telnet://h:23", "Unknown kind of port telnet://: a network meter is tcp://HOST:PORT or "
                          "rfc2217://HOST:PORT"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseNetworkPort(c.url, &error)) << c.url;
        EXPECT_EQ(error, c.reason) << c.url;
    }
}

TEST(NetworkPort, OnlyAUrlIsTakenForOne) {
    for (const char* url : {"tcp://h:1", "rfc2217://h:1", "telnet://h:23", "x://"})
        EXPECT_TRUE(looksLikeUrl(url)) << url;
    // A colon alone does not make a URL, as in the by-id path; an empty scheme or one with a space
    // does not either.
    for (const char* path :
         {"/dev/ttyUSB0", "/dev/serial/by-id/usb-x:y", "COM1", "://h:1", "a b://"})
        EXPECT_FALSE(looksLikeUrl(path)) << path;
}

} // namespace
} // namespace zrm
