/*
 * Finds out whether the configured port is a device that is not there yet, and polls until it
 * appears or a time limit passes. The outcome reaches the owner through the appeared and gaveUp
 * callbacks, which must be set before the timer fires to be heard.
 */
#include "cli/portwait.h"

#include "link/deviceaccess.h"
#include "link/networkport.h"
#include "link/portsettings.h"

#include <ostream>

namespace zrm::cli {

std::optional<std::string> missingPort(const Settings& settings, const QString& deviceOverride) {
    QString error;
    const PortSettings port = readPortSettings(settings, &error, deviceOverride);
    if (!error.isEmpty())
        return std::nullopt;
    std::string device = port.device.toStdString();
    // An address on the network has no device file to look for, so it never counts as missing.
    if (looksLikeUrl(device) || !deviceMissing(probeDeviceAccess(device)))
        return std::nullopt;
    return device;
}

PortWait::PortWait(std::string device, std::chrono::seconds limit, std::ostream& err)
    : m_device(std::move(device)), m_limit(limit), m_err(err) {
    // With the timer as context the connection ends with this object, so the captured pointer
    // cannot outlive it.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { check(); });
}

void PortWait::start(std::chrono::milliseconds checkEvery) {
    m_err << "zrm-cli record: No device " << m_device << " yet — waiting for it to appear…\n"
          << std::flush;
    m_start = std::chrono::steady_clock::now();
    m_timer.start(checkEvery);
}

void PortWait::check() {
    // Looked at before the limit, so a device found on the last check still counts.
    if (!deviceMissing(probeDeviceAccess(m_device))) {
        m_timer.stop();
        if (appeared)
            appeared();
        return;
    }
    // The run time counts from the first reading; a meter that never came
    // has had all of it.
    if (m_limit.count() > 0 && std::chrono::steady_clock::now() - m_start >= m_limit) {
        m_timer.stop();
        m_gaveUp = true;
        m_err << "zrm-cli record: " << m_device << " did not appear in " << m_limit.count()
              << " s\n"
              << std::flush;
        if (gaveUp)
            gaveUp();
    }
}

} // namespace zrm::cli
