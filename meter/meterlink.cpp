/*
 * Turns the serial settings into a PortSettings and runs the meter's line from it.
 * readPortSettings checks the texts one by one and stops at the first bad one; open() then
 * configures the port and starts with an empty framer. From there Qt drives the work: readyRead
 * brings bytes through the framer to the packet handler, and errorOccurred can end in close() and
 * lost(). The handler may call close() in the middle of a read, so the port's open state is
 * checked before each packet.
 */
#include "meter/seriallink.h"

#include "base/inifile.h"
#include "base/meterstate.h"
#include "meter/deviceaccess.h"
#include "meter/linkwatch.h"
#include "meter/portkeys.h"

namespace zrm {

PortSettings readPortSettings(const Settings& settings, QString* error,
                              const QString& deviceOverride) {
    const PortKeys keys = readPortKeys(IniFile(settings));
    PortSettings port;
    port.device =
        deviceOverride.isEmpty() ? QString::fromStdString(portDevicePath(keys)) : deviceOverride;
    const QString baud = QString::fromStdString(keys.Baud).trimmed();
    const QString parity = QString::fromStdString(keys.Parity).trimmed();
    const QString dataBits = QString::fromStdString(keys.DataBit).trimmed();
    const QString stopBits = QString::fromStdString(keys.StopBit).trimmed();
    port.reconnect = keys.Reconnect;
    port.dtr = keys.DTR;
    port.rts = keys.RTS;
    // Only the first letter counts, in either case, so "even" and "E" mean the same. An empty text
    // leaves a null QChar, which matches no parity below and is refused.
    const QChar parityLetter = parity.isEmpty() ? QChar() : parity.at(0).toUpper();
    port.lineText =
        QStringLiteral("%1,%2,%3,%4").arg(baud, QString(parityLetter), dataBits, stopBits);
    if (port.device.isEmpty()) {
        if (error)
            *error = QStringLiteral("COM%1 names no serial port; choose one under Com Port.")
                         .arg(keys.COM);
        return port;
    }

    // A failure shows only in the error text: the returned port keeps its device and whatever was
    // parsed before the bad setting.
    auto fail = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("The line settings %1 of %2 cannot be used: %3")
                         .arg(port.lineText, port.device, what);
        return port;
    };
    bool ok = false;
    port.baud = baud.toInt(&ok);
    if (!ok || port.baud <= 0)
        return fail(
            QStringLiteral("the speed \"%1\" is not a number of bits per second").arg(baud));
    if (parityLetter == u'N')
        port.parity = QSerialPort::NoParity;
    else if (parityLetter == u'E')
        port.parity = QSerialPort::EvenParity;
    else if (parityLetter == u'O')
        port.parity = QSerialPort::OddParity;
    else if (parityLetter == u'M')
        port.parity = QSerialPort::MarkParity;
    else if (parityLetter == u'S')
        port.parity = QSerialPort::SpaceParity;
    else
        return fail(QStringLiteral("unknown parity \"%1\"").arg(parity));
    const int bits = dataBits.toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return fail(QStringLiteral("%1 data bits").arg(dataBits));
    port.dataBits = static_cast<QSerialPort::DataBits>(bits);
    // Compared as text, so "1.5" needs no number parsing and "1.0" is refused.
    if (stopBits == QLatin1String("1"))
        port.stopBits = QSerialPort::OneStop;
    else if (stopBits == QLatin1String("1.5"))
        port.stopBits = QSerialPort::OneAndHalfStop;
    else if (stopBits == QLatin1String("2"))
        port.stopBits = QSerialPort::TwoStop;
    else
        return fail(QStringLiteral("%1 stop bits").arg(stopBits));
    if (error)
        error->clear();
    return port;
}

SerialLink::SerialLink(QObject* parent) : QObject(parent) {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::readAvailable);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::portError);
}

SerialLink::~SerialLink() {
    close();
}

bool SerialLink::open(const PortSettings& settings, QString* error) {
    // A port still open from an earlier call is closed first, since QSerialPort refuses to open
    // twice.
    close();
    m_device = settings.device;
    m_framer.discard();
    m_port.setPortName(settings.device);
    m_port.setBaudRate(settings.baud);
    m_port.setParity(settings.parity);
    m_port.setDataBits(settings.dataBits);
    m_port.setStopBits(settings.stopBits);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadOnly)) {
        // A line that was open before us may hold bytes from before the run.
        m_port.clear(QSerialPort::Input);
        // Only a real serial port has modem lines; their failure is not fatal.
        m_port.setDataTerminalReady(settings.dtr);
        m_port.setRequestToSend(settings.rts);
        // Modem calls that failed leave an error on the port; clearing it keeps a successful open
        // from looking like a failure.
        m_port.clearError();
        return true;
    }
    // The reason is taken before clearError() below, because openFailure() reads the port's error
    // code and text.
    const QString reason = openFailure(settings.device);
    if (error)
        *error = QStringLiteral("Cannot open the port %1: %2").arg(settings.device, reason);
    m_port.clearError();
    return false;
}

QString SerialLink::openFailure(const QString& device) {
    // The serial library files a missing permission, a busy device and its
    // own lock all under one error; trying the device ourselves tells them
    // apart.
    const DeviceAccess access = probeDeviceAccess(device.toStdString());
    if (const auto plain = plainOpenReason(access))
        return QString::fromStdString(*plain);
    // The probe met no error, yet the library reports a permission error, so what remains is
    // another user holding the port.
    if (access.error == 0 && m_port.error() == QSerialPort::PermissionError)
        return QString::fromStdString(portInUseReason());
    return m_port.errorString();
}

void SerialLink::close() {
    if (m_port.isOpen())
        m_port.close();
    m_framer.discard();
}

bool SerialLink::isOpen() const {
    return m_port.isOpen();
}

void SerialLink::discardInput() {
    m_framer.discard();
    m_port.clear(QSerialPort::Input);
}

void SerialLink::readAvailable() {
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        emit bytesArrived();
    m_framer.append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size())));
    // The handler may stop the run and close the port in the middle.
    while (m_port.isOpen()) {
        // One read can hold several packets: 30 bytes on an empty framer may yield two of 14 and
        // leave 2 for the next readyRead.
        const auto packet = m_framer.next();
        if (!packet)
            break;
        // A rejected packet empties the framer and the port's input, so the loop ends until new
        // bytes arrive. Without a handler, packets are dropped.
        if (m_handler && !m_handler(*packet))
            discardInput();
    }
}

void SerialLink::portError(QSerialPort::SerialPortError error) {
    // A peer that goes away reports ReadError, an unplugged adapter
    // ResourceError; both repeat endlessly until the port is closed.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    // Once close() below has run, repeated errors stop here, so lost() goes out once per opening.
    if (!m_port.isOpen())
        return;
    // The library's error text then often carries a stale system error.
    close();
    emit lost(QString::fromStdString(lostReason()));
}

} // namespace zrm
