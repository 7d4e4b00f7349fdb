/*
 * Finds the serial ports a meter may be attached to and picks a lasting name for each.
 * presentSerialPorts gathers what QSerialPortInfo reports, leaves out on-board ports without a
 * chip and devices already listed, and passes the rest to meterPortEntries. That function works on
 * the list and folder it is given: it filters by device name, sorts, then looks for a link that
 * leads to each device.
 */
#include "link/serialports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace zrm {
namespace {

bool isMeterPortName(const QString& name) {
    return name.startsWith(QLatin1String("ttyS")) || name.startsWith(QLatin1String("ttyUSB")) ||
           name.startsWith(QLatin1String("ttyACM"));
}

// An on-board port whose UART type the kernel reports as unknown has no chip
// behind it; most machines list 4 or 32 of them.
bool hasHardware(const QString& name) {
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(name));
    // A port whose type cannot be read is kept, so only a definite 0 hides it.
    if (!type.open(QIODevice::ReadOnly))
        return true;
    return type.readAll().trimmed() != "0";
}

// ttyUSB2 before ttyUSB10: the name, then the number it ends in.
bool portOrder(const QString& a, const QString& b) {
    // /dev/ttyUSB10 splits into "/dev/ttyUSB" and 10, which sorts after 2; comparing plain text
    // would put it first. A name without final digits gets the number 0.
    const auto split = [](const QString& device) {
        qsizetype digits = device.size();
        while (digits > 0 && device.at(digits - 1).isDigit())
            --digits;
        return std::pair(device.left(digits), device.mid(digits).toULongLong());
    };
    return split(a) < split(b);
}

} // namespace

QList<SerialPortEntry> meterPortEntries(QList<SerialPortEntry> found, const QString& byIdFolder) {
    found.removeIf([](const SerialPortEntry& entry) {
        return !isMeterPortName(QFileInfo(entry.device).fileName());
    });
    std::sort(found.begin(), found.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) {
        return portOrder(a.device, b.device);
    });
    const QDir byId(byIdFolder);
    // Device nodes count as system files for QDir, so links to them need QDir::System. Sorting by
    // name fixes which link wins when several lead to one device.
    const QStringList links = byId.entryList(QDir::System | QDir::Files, QDir::Name);
    for (SerialPortEntry& entry : found) {
        entry.path = entry.device;
        // The canonical path is empty for a device that does not exist, and for a dangling link
        // too; without the isEmpty test below those two would match.
        const QString target = QFileInfo(entry.device).canonicalFilePath();
        for (const QString& link : links) {
            const QFileInfo info(byId.filePath(link));
            if (info.isSymLink() && !target.isEmpty() && info.canonicalFilePath() == target) {
                entry.path = info.absoluteFilePath();
                break;
            }
        }
    }
    return found;
}

QList<SerialPortEntry> presentSerialPorts() {
    QList<SerialPortEntry> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.portName().startsWith(QLatin1String("ttyS")) && !hasHardware(info.portName()))
            continue;
        // Some systems list a port twice, once by each of its names.
        const bool listed = std::any_of(found.begin(), found.end(), [&](const auto& entry) {
            return entry.device == info.systemLocation();
        });
        if (!listed)
            found.append({info.systemLocation(),
                          {},
                          info.description(),
                          info.manufacturer(),
                          info.serialNumber()});
    }
    return meterPortEntries(found, QStringLiteral("/dev/serial/by-id"));
}

} // namespace zrm
