#pragma once

#include "meter/framer.h"

#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>

namespace zrm {

struct Settings;

// How to open the meter's port, as the settings file says at this moment.
struct PortSettings {
    QString device;   // e.g. /dev/ttyUSB0; from Device, else COM n as /dev/ttyS<n-1>
    QString lineText; // "2400,N,8,1": speed, parity letter, data bits, stop bits
    qint32 baud = 2400;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    bool reconnect = true; // reopen after an unplug during a run (Reconnect)
    bool dtr = true;       // modem lines set after opening (DTR, RTS)
    bool rts = false;
};

// Reads COM, Device, Baud, Parity, DataBit and StopBit afresh from the
// settings file; a non-empty deviceOverride (--port, the demo) replaces the
// device they name. A line setting that the port cannot take, or a COM number
// that names no port, gives an error text and nothing else.
PortSettings readPortSettings(const Settings& settings, QString* error,
                              const QString& deviceOverride = {});

// The meter's serial line: bytes arrive on readyRead, are cut into 14-byte
// packets and handed to the packet handler one by one. Nothing is ever sent.
class SerialLink : public QObject {
    Q_OBJECT

  public:
    // Returns whether the packet was accepted; a rejected packet makes the link
    // discard everything buffered, so framing starts afresh.
    using PacketHandler = std::function<bool(const Packet&)>;

    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    void setPacketHandler(PacketHandler handler) { m_handler = std::move(handler); }

    // Opens the port and sets DTR and RTS as asked; a port without modem lines
    // (a pseudo-terminal) goes on without them. On failure returns false with
    // a message naming the device and the reason in plain words.
    bool open(const PortSettings& settings, QString* error);
    void close();
    bool isOpen() const;
    QString device() const { return m_device; }

  signals:
    // Bytes came in, whether or not they make a packet.
    void bytesArrived();
    // The port went away during use (device unplugged, peer closed, read
    // failure). The port is already closed.
    void lost(const QString& reason);

  private:
    void readAvailable();
    void portError(QSerialPort::SerialPortError error);
    void discardInput();
    QString openFailure(const QString& device);

    QSerialPort m_port;
    PacketFramer m_framer;
    PacketHandler m_handler;
    QString m_device;
};

} // namespace zrm
