#include "link/serialportsource.h"

#include "link/deviceaccess.h"
#include "link/linkwatch.h"
#include "link/networkport.h"
#include "link/networksource.h"

namespace zrm {

namespace {

QSerialPort::Parity serialParity(Parity parity) {
    switch (parity) {
    case Parity::Even:
        return QSerialPort::EvenParity;
    case Parity::Odd:
        return QSerialPort::OddParity;
    case Parity::Mark:
        return QSerialPort::MarkParity;
    case Parity::Space:
        return QSerialPort::SpaceParity;
    case Parity::None:
        break;
    }
    return QSerialPort::NoParity;
}

QSerialPort::StopBits serialStopBits(StopBits stopBits) {
    switch (stopBits) {
    case StopBits::OneAndHalf:
        return QSerialPort::OneAndHalfStop;
    case StopBits::Two:
        return QSerialPort::TwoStop;
    case StopBits::One:
        break;
    }
    return QSerialPort::OneStop;
}

} // namespace

std::unique_ptr<ByteSource> makeByteSource(const PortSettings& settings) {
    const std::string device = settings.device.toStdString();
    if (looksLikeUrl(device))
        if (auto port = parseNetworkPort(device))
            return std::make_unique<NetworkSource>(settings, std::move(*port));
    return std::make_unique<SerialPortSource>(settings);
}

SerialPortSource::SerialPortSource(PortSettings settings, QObject* parent)
    : ByteSource(parent), m_settings(std::move(settings)) {
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPortSource::readAvailable);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialPortSource::portError);
}

SerialPortSource::~SerialPortSource() {
    close();
}

bool SerialPortSource::open(QString* error) {
    close();
    m_port.setPortName(m_settings.device);
    m_port.setBaudRate(m_settings.baud);
    m_port.setParity(serialParity(m_settings.parity));
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(m_settings.dataBits));
    m_port.setStopBits(serialStopBits(m_settings.stopBits));
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (m_port.open(QIODevice::ReadOnly)) {
        // A line that was open before us may hold bytes from before the run.
        m_port.clear(QSerialPort::Input);
        // Only a real serial port has modem lines; their failure is not fatal.
        m_port.setDataTerminalReady(m_settings.dtr);
        m_port.setRequestToSend(m_settings.rts);
        m_port.clearError();
        return true;
    }
    const QString reason = openFailure();
    if (error)
        *error = QStringLiteral("Cannot open the port %1: %2").arg(m_settings.device, reason);
    m_port.clearError();
    return false;
}

QString SerialPortSource::openFailure() {
    // The serial library files a missing permission, a busy device and its
    // own lock all under one error; trying the device ourselves tells them
    // apart.
    const DeviceAccess access = probeDeviceAccess(m_settings.device.toStdString());
    if (const auto plain = plainOpenReason(access))
        return QString::fromStdString(*plain);
    if (access.error == 0 && m_port.error() == QSerialPort::PermissionError)
        return QString::fromStdString(portInUseReason());
    return m_port.errorString();
}

void SerialPortSource::close() {
    if (m_port.isOpen())
        m_port.close();
}

bool SerialPortSource::isOpen() const {
    return m_port.isOpen();
}

void SerialPortSource::discardPending() {
    m_port.clear(QSerialPort::Input);
}

void SerialPortSource::readAvailable() {
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        emit bytesArrived(bytes);
}

void SerialPortSource::portError(QSerialPort::SerialPortError error) {
    // A peer that goes away reports ReadError, an unplugged adapter
    // ResourceError; both repeat endlessly until the port is closed.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (!m_port.isOpen())
        return;
    // The library's error text then often carries a stale system error.
    close();
    emit lost(QString::fromStdString(lostReason()));
}

} // namespace zrm
