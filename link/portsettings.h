#pragma once

#include "meter/linesettings.h"

#include <QString>

#include <cstdint>

namespace zrm {

struct Settings;

// How to open the meter's port, as the settings file says at this moment:
// plain values of the program's own, whatever carries the bytes.
struct PortSettings {
    QString device;   // e.g. /dev/ttyUSB0; from Device, else COM n as /dev/ttyS<n-1>
    QString lineText; // "2400,N,8,1": speed, parity letter, data bits, stop bits
    std::int32_t baud = 2400;
    Parity parity = Parity::None;
    int dataBits = 8; // 5 to 8
    StopBits stopBits = StopBits::One;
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

} // namespace zrm
