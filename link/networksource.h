#pragma once

#include "link/bytesource.h"
#include "link/networkport.h"
#include "link/portsettings.h"
#include "link/telnetcodec.h"

#include <QAbstractSocket>
#include <QTcpSocket>
#include <QTimer>

namespace zrm {

// A meter behind a serial server or bridge on the network, as a byte source.
// Opening starts the connection and returns at once, so that neither a name
// that takes long to resolve nor a host that never answers holds up the
// window; a connection that fails is reported as lost, with the reason, and
// the run's reconnect tries again. For rfc2217:// the server is asked for the
// line settings and modem lines of the port settings, and only the meter's
// bytes are passed on.
class NetworkSource : public ByteSource {
    Q_OBJECT

  public:
    NetworkSource(PortSettings settings, NetworkPort port, QObject* parent = nullptr);
    ~NetworkSource() override;

    bool open(QString* error) override;
    void close() override;
    bool isOpen() const override;
    QString description() const override { return QString::fromStdString(m_port.url()); }

    // How long a connection may take before it is given up.
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }

  private:
    void connected();
    void readAvailable();
    void socketError(QAbstractSocket::SocketError error);
    void fail(const QString& reason);

    PortSettings m_settings;
    NetworkPort m_port;
    QTcpSocket m_socket;
    QTimer m_connectTimer;
    std::chrono::milliseconds m_connectTimeout{5000};
    telnet::Decoder m_decoder;
    bool m_open = false;
};

} // namespace zrm
