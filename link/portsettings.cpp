/*
 * Turns the stored port keys into the checked settings a link is opened with. The device is
 * settled first, then speed, parity, data bits and stop bits are checked in that order, and the
 * first bad value ends the read. The settings are returned even then, filled as far as the read
 * came, so only a non-empty error tells the caller of the failure.
 */
#include "link/portsettings.h"

#include "base/inifile.h"
#include "link/networkport.h"
#include "link/portkeys.h"

namespace zrm {

PortSettings readPortSettings(const Settings& settings, QString* error,
                              const QString& deviceOverride) {
    const PortKeys keys = readPortKeys(IniFile(settings));
    PortSettings port;
    // An override replaces both Device and COM, and the line settings still come from the file.
    port.device =
        deviceOverride.isEmpty() ? QString::fromStdString(portDevicePath(keys)) : deviceOverride;
    const QString baud = QString::fromStdString(keys.Baud).trimmed();
    const QString parity = QString::fromStdString(keys.Parity).trimmed();
    const QString dataBits = QString::fromStdString(keys.DataBit).trimmed();
    const QString stopBits = QString::fromStdString(keys.StopBit).trimmed();
    port.reconnect = keys.Reconnect;
    port.dtr = keys.DTR;
    port.rts = keys.RTS;
    // Only the first letter counts, in either case: "even" and "E" both give E. An empty text
    // gives a null character, which matches no parity below and is refused.
    const QChar parityLetter = parity.isEmpty() ? QChar() : parity.at(0).toUpper();
    // Filled before the checks because the failure message quotes it, for example "2400,N,8,1".
    port.lineText =
        QStringLiteral("%1,%2,%3,%4").arg(baud, QString(parityLetter), dataBits, stopBits);
    // The parsed port is dropped; the call only finds a bad URL early. A good one goes on through
    // the line checks, as rfc2217 also sends these settings.
    if (const std::string device = port.device.toStdString(); looksLikeUrl(device)) {
        std::string reason;
        if (!parseNetworkPort(device, &reason)) {
            if (error)
                *error = QString::fromStdString(reason);
            return port;
        }
    }
    if (port.device.isEmpty()) {
        if (error)
            *error = QStringLiteral("COM%1 names no serial port; choose one under Com Port.")
                         .arg(keys.COM);
        return port;
    }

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
        port.parity = Parity::None;
    else if (parityLetter == u'E')
        port.parity = Parity::Even;
    else if (parityLetter == u'O')
        port.parity = Parity::Odd;
    else if (parityLetter == u'M')
        port.parity = Parity::Mark;
    else if (parityLetter == u'S')
        port.parity = Parity::Space;
    else
        return fail(QStringLiteral("unknown parity \"%1\"").arg(parity));
    const int bits = dataBits.toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return fail(QStringLiteral("%1 data bits").arg(dataBits));
    port.dataBits = bits;
    if (stopBits == QLatin1String("1"))
        port.stopBits = StopBits::One;
    else if (stopBits == QLatin1String("1.5"))
        port.stopBits = StopBits::OneAndHalf;
    else if (stopBits == QLatin1String("2"))
        port.stopBits = StopBits::Two;
    else
        return fail(QStringLiteral("%1 stop bits").arg(stopBits));
    // Clears what an earlier call may have left, since empty text means success.
    if (error)
        error->clear();
    return port;
}

} // namespace zrm
