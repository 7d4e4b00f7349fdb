// Network ports against a server of the test's own on the loopback address:
// raw bytes, the Telnet com port session of an rfc2217:// port, and the
// reasons a connection fails.
#include "link/networksource.h"
#include "link/telnetcodec.h"
#include "tests/eventwait.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace zrm {
namespace {

using test::waitFor;
using Bytes = std::vector<std::uint8_t>;

// The length is passed explicitly, so zero bytes inside the data do not end the array early. The
// QByteArray holds its own copy and may outlive the vector.
QByteArray bytesOf(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Holds both ends of a connection: a server with its accepted socket, and what the source under
// test has signalled so far. Signals and new connections arrive through the event loop, so tests
// wait with waitFor before they look at these members.
class NetworkSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port; tests ask serverPort() for the number.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection,
                         [this] { peer = server.nextPendingConnection(); });
        // An rfc2217 session must ask for exactly these values. The speed matters again later,
        // when the server answers with another one.
        settings.baud = 2400;
        settings.dataBits = 7;
        settings.parity = Parity::Odd;
        settings.stopBits = StopBits::One;
        settings.dtr = true;
        settings.rts = false;
    }

    // Connects the recorders before the caller can open the source, so no early signal is missed.
    // The port is a parameter because one test needs the number of a server that has already
    // closed.
    std::unique_ptr<NetworkSource> source(NetworkPort::Mode mode, std::uint16_t port) {
        auto made = std::make_unique<NetworkSource>(settings, NetworkPort{mode, "127.0.0.1", port});
        QObject::connect(made.get(), &ByteSource::bytesArrived,
                         [this](const QByteArray& bytes) { arrived += bytes; });
        QObject::connect(made.get(), &ByteSource::lost,
                         [this](const QString& reason) { lost << reason; });
        QObject::connect(made.get(), &ByteSource::notice,
                         [this](const QString& text) { notices << text; });
        return made;
    }

    QTcpServer server;
    // Null until the server has accepted a connection. The socket belongs to the server, so the
    // tests never delete it.
    QTcpSocket* peer = nullptr;
    PortSettings settings;
    QByteArray arrived;
    QStringList lost, notices;
};

TEST_F(NetworkSourceTest, ARawPortPassesEveryByteOnUnchanged) {
    auto raw = source(NetworkPort::Mode::Raw, server.serverPort());
    EXPECT_EQ(raw->description(), QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort()));
    ASSERT_TRUE(raw->open(nullptr));
    ASSERT_TRUE(waitFor([&] { return peer != nullptr; }));
    QByteArray sent;
    // All 256 byte values are sent, 255 among them, which a Telnet decoder would take as the start
    // of a command.
    for (int i = 0; i < 256; ++i)
        sent += static_cast<char>(i);
    peer->write(sent);
    // TCP may deliver the bytes in several pieces, so the wait is for the total size and the
    // content is compared afterwards.
    ASSERT_TRUE(waitFor([&] { return arrived.size() >= sent.size(); }));
    EXPECT_EQ(arrived, sent);
    EXPECT_TRUE(peer->readAll().isEmpty()) << "a raw port sends nothing";

    // Closing the server's end must reach the source as a lost signal, and the source must then
    // count itself as closed.
    peer->close();
    ASSERT_TRUE(waitFor([&] { return !lost.isEmpty(); }));
    EXPECT_EQ(lost.front(),
              QStringLiteral("Connection to 127.0.0.1:%1 lost").arg(server.serverPort()));
    EXPECT_FALSE(raw->isOpen());
}

TEST_F(NetworkSourceTest, AnRfc2217PortAsksForTheLineAndPassesOnlyTheMetersBytes) {
    auto telnetPort = source(NetworkPort::Mode::Rfc2217, server.serverPort());
    ASSERT_TRUE(telnetPort->open(nullptr));
    ASSERT_TRUE(waitFor([&] { return peer != nullptr; }));
    // Repeats the fixture's settings in the codec's own terms, so the expected opening comes from
    // openingBytes and is not spelled out here.
    telnet::ComPortRequest asked;
    asked.line = {2400, 7, Parity::Odd, StopBits::One};
    asked.dtr = true;
    asked.rts = false;
    const QByteArray opening = bytesOf(telnet::openingBytes(asked));
    QByteArray received;
    // Each readAll() takes only what has arrived so far, so the pieces are gathered until the
    // length is reached. The comparison that follows also fails if extra bytes were received with
    // them.
    ASSERT_TRUE(waitFor([&] {
        received += peer->readAll();
        return received.size() >= opening.size();
    }));
    EXPECT_EQ(received, opening);

    using namespace telnet;
    // The server takes the com port option and all but the speed, asks for
    // an option ZRM does not use, and sends meter bytes with a 255 in them.
    peer->write(bytesOf({kIac, kDo,  kComPortOption, kIac, kDo, 24,                          //
                         kIac, kSb,  kComPortOption, 101,  0,   0,    0x25, 0x80, kIac, kSe, //
                         kIac, kSb,  kComPortOption, 102,  7,   kIac, kSe,                   //
                         0x31, kIac, kIac,           0x32}));
    ASSERT_TRUE(waitFor([&] { return arrived.size() >= 3; }));
    // The doubled 255 arrives as a single 0xff, and none of the negotiation around it leaks into
    // the meter's data.
    EXPECT_EQ(arrived, bytesOf({0x31, 0xff, 0x32}));
    // The server's speed bytes 0x25 0x80 are 0x2580, or 9600, where 2400 was asked, hence the
    // notice. Its data size of 7 matches the request, so there is exactly one notice.
    EXPECT_EQ(notices, QStringList{QStringLiteral("rfc2217://127.0.0.1:%1 did not take the speed "
                                                  "2400 (the server set 9600)")
                                       .arg(server.serverPort())});
    QByteArray reply;
    ASSERT_TRUE(waitFor([&] {
        reply += peer->readAll();
        return reply.size() >= 3;
    }));
    // Only the unknown option 24 is answered, with a refusal. The accepted com port option gets no
    // reply, since the source itself had offered it.
    EXPECT_EQ(reply, bytesOf({kIac, kWont, 24}));
}

TEST_F(NetworkSourceTest, AServerThatRefusesIsNamedWithItsPort) {
    // The number must be read before close(), because a server that is not listening reports port
    // 0.
    const std::uint16_t port = server.serverPort();
    server.close(); // nobody listens there now; a connection is refused
    auto refused = source(NetworkPort::Mode::Raw, port);
    EXPECT_TRUE(refused->open(nullptr)) << "opening only starts the connection";
    // As open() has already returned true, the refusal can only be reported later, through the
    // lost signal.
    ASSERT_TRUE(waitFor([&] { return !lost.isEmpty(); }));
    EXPECT_EQ(lost.front(),
              QStringLiteral("127.0.0.1 refused the connection on port %1 — is the serial server "
                             "running?")
                  .arg(port));
}

} // namespace
} // namespace zrm
