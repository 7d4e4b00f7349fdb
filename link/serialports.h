#pragma once

#include <QList>
#include <QString>

namespace zrm {

// A serial port the system has, as the port dialog offers it.
struct SerialPortEntry {
    QString device; // e.g. /dev/ttyUSB0
    // The name to store for it: its /dev/serial/by-id/… link when it has one,
    // which stays the same whichever socket the adapter is plugged into and
    // in whatever order adapters appear; else the device itself.
    QString path;
    QString description;
    QString manufacturer;
    QString serialNumber;
};

// The ports present: on-board ports with hardware behind them (/dev/ttyS*),
// USB serial adapters (/dev/ttyUSB*) and USB modems (/dev/ttyACM*), each with
// its stable name. Pseudo-terminals are not listed; they are typed in.
QList<SerialPortEntry> presentSerialPorts();

// The entries of `found` that are meter ports, sorted by device, with `path`
// set from the links in `byIdFolder` that lead to them.
QList<SerialPortEntry> meterPortEntries(QList<SerialPortEntry> found, const QString& byIdFolder);

} // namespace zrm
