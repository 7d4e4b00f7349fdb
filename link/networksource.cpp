/*
 * Carries a meter's bytes over a TCP connection that is set up in the background. open only starts
 * the attempt and the connect timer; connected, readAvailable and socketError then run from the
 * event loop. In Raw mode the bytes pass through untouched, while in Rfc2217 mode the decoder
 * parts them into meter data, replies to the server and events. Timeouts and socket errors that
 * end the link meet in fail, which closes before it emits lost.
 */
#include "link/networksource.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <vector>

namespace zrm {

namespace {

// A peer that is gone without a word (a bridge switched off, a cable pulled)
// is noticed within about 15 s: keepalive probes after 5 s of quiet, and
// unacknowledged data given up after 15 s. A meter that merely sends nothing
// keeps a live connection, which stays the link's "No data" notice.
void setKeepAlive(qintptr descriptor) {
    const int fd = static_cast<int>(descriptor);
    const int on = 1, idle = 5, interval = 2, count = 3;
    // On Linux this timeout, when set together with keepalive, overrides the probe count in
    // deciding when an unanswered connection is dropped.
    const unsigned timeoutMs = 15000;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeoutMs, sizeof timeoutMs);
}

telnet::ComPortRequest requestOf(const PortSettings& settings) {
    telnet::ComPortRequest request;
    request.line = {settings.baud, settings.dataBits, settings.parity, settings.stopBits};
    request.dtr = settings.dtr;
    request.rts = settings.rts;
    return request;
}

} // namespace

NetworkSource::NetworkSource(PortSettings settings, NetworkPort port, QObject* parent)
    : ByteSource(parent), m_settings(std::move(settings)), m_port(std::move(port)) {
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        // Rounded up to whole seconds: 5000 ms reads as 5 and 1500 ms as 2, so a short timeout
        // never reads as 0.
        fail(QStringLiteral("No answer from %1 within %2 s")
                 .arg(QString::fromStdString(m_port.hostAndPort()))
                 .arg((m_connectTimeout.count() + 999) / 1000));
    });
    connect(&m_socket, &QTcpSocket::connected, this, &NetworkSource::connected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkSource::readAvailable);
    // Queued: a failure found inside connectToHost must not end the link
    // before open has returned.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkSource::socketError,
            Qt::QueuedConnection);
}

NetworkSource::~NetworkSource() {
    // abort can emit signals, and these must not reach the slots of an object that is being
    // destroyed.
    m_socket.disconnect(this);
    m_socket.abort();
}

// Returns true in every case and leaves error alone; a failed connection is told later through
// lost.
bool NetworkSource::open(QString* /*error*/) {
    close();
    // A Telnet command cut off by the end of the last connection must not be continued with the
    // first bytes of this one.
    m_decoder = {};
    // Set for the attempt, not for the finished connection: fail does nothing while this is false,
    // so a refused or timed-out attempt would otherwise go unreported.
    m_open = true;
    m_connectTimer.start(m_connectTimeout);
    m_socket.connectToHost(QString::fromStdString(m_port.host), m_port.port);
    return true;
}

void NetworkSource::close() {
    // Cleared before abort, so that whatever the abort sets off finds the source closed and fail
    // stays silent.
    m_open = false;
    m_connectTimer.stop();
    m_socket.abort();
}

bool NetworkSource::isOpen() const {
    return m_open;
}

void NetworkSource::connected() {
    m_connectTimer.stop();
    // The options need the descriptor of the connected socket, so they are set here rather than in
    // open.
    setKeepAlive(m_socket.socketDescriptor());
    if (m_port.mode == NetworkPort::Mode::Rfc2217) {
        const std::vector<std::uint8_t> opening = telnet::openingBytes(requestOf(m_settings));
        m_socket.write(reinterpret_cast<const char*>(opening.data()),
                       static_cast<qint64>(opening.size()));
    }
}

void NetworkSource::readAvailable() {
    const QByteArray bytes = m_socket.readAll();
    if (bytes.isEmpty())
        return;
    if (m_port.mode == NetworkPort::Mode::Raw) {
        emit bytesArrived(bytes);
        return;
    }
    // One read may yield any mix of the three, also none of them: a read that holds only
    // negotiation gives replies or events but no data, and then bytesArrived is not emitted.
    std::vector<std::uint8_t> data, replies;
    std::vector<telnet::Event> events;
    m_decoder.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())),
                   data, replies, events);
    if (!replies.empty())
        m_socket.write(reinterpret_cast<const char*>(replies.data()),
                       static_cast<qint64>(replies.size()));
    // Built from the same settings as the opening request, so each answer of the server is
    // compared with what it was asked for.
    const telnet::ComPortRequest request = requestOf(m_settings);
    for (const telnet::Event& event : events) {
        if (event.kind == telnet::Event::Kind::ComPortRefused)
            emit notice(QStringLiteral("%1 does not take line settings (it refused the com port "
                                       "option): the meter's line is as the server has it")
                            .arg(description()));
        else if (const auto refused = telnet::refusalOf(request, event))
            emit notice(QStringLiteral("%1 did not take %2")
                            .arg(description(), QString::fromStdString(*refused)));
    }
    // Emitted last, because a receiver may close this source while it handles the data; the
    // replies are written by then.
    if (!data.empty())
        emit bytesArrived(QByteArray(reinterpret_cast<const char*>(data.data()),
                                     static_cast<qsizetype>(data.size())));
}

void NetworkSource::socketError(QAbstractSocket::SocketError error) {
    const QString host = QString::fromStdString(m_port.host);
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        fail(QStringLiteral("Cannot find host %1").arg(host));
        return;
    case QAbstractSocket::ConnectionRefusedError:
        fail(QStringLiteral("%1 refused the connection on port %2 — is the serial server running?")
                 .arg(host)
                 .arg(m_port.port));
        return;
    case QAbstractSocket::SocketTimeoutError:
        if (m_socket.state() == QAbstractSocket::ConnectedState)
            return; // a quiet read; the link watchdog speaks of silence
        fail(QStringLiteral("No answer from %1").arg(QString::fromStdString(m_port.hostAndPort())));
        return;
    // Covers the remaining errors, among them the server closing the connection.
    default:
        fail(QStringLiteral("Connection to %1 lost")
                 .arg(QString::fromStdString(m_port.hostAndPort())));
        return;
    }
}

// Reports one loss per open: close clears m_open, so a second error or a late timeout returns at
// once. Since close comes before the signal, a receiver of lost finds the source closed and can
// open it again.
void NetworkSource::fail(const QString& reason) {
    if (!m_open)
        return;
    close();
    emit lost(reason);
}

} // namespace zrm
