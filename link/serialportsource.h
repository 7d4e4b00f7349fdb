#pragma once

#include "link/bytesource.h"
#include "link/portsettings.h"

#include <QSerialPort>

namespace zrm {

// A serial port as a byte source, read on readyRead. A port without modem
// lines (a pseudo-terminal) is opened without them.
class SerialPortSource : public ByteSource {
    Q_OBJECT

  public:
    explicit SerialPortSource(PortSettings settings, QObject* parent = nullptr);
    ~SerialPortSource() override;

    bool open(QString* error) override;
    void close() override;
    bool isOpen() const override;
    void discardPending() override;
    QString description() const override { return m_settings.device; }

  private:
    void readAvailable();
    void portError(QSerialPort::SerialPortError error);
    QString openFailure();

    PortSettings m_settings;
    QSerialPort m_port;
};

} // namespace zrm
