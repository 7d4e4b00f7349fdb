#pragma once

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace zrm {
struct Settings;
}

namespace zrm::cli {

// The device a run would open when nothing is there yet (a USB adapter not
// plugged in, a by-id link without its device); nothing when it is there or
// the settings name no usable port, which Begin then reports itself.
std::optional<std::string> missingPort(const Settings& settings, const QString& deviceOverride);

// Waits for a missing device to appear, looking once a second, as the run
// looks for a lost port to come back. Says so on err when it starts.
class PortWait {
  public:
    // A limit of 0 waits until the event loop ends; otherwise the wait gives
    // up once `limit` has passed without the device.
    PortWait(std::string device, std::chrono::seconds limit, std::ostream& err);

    std::function<void()> appeared;
    std::function<void()> gaveUp;

    void start(std::chrono::milliseconds checkEvery = std::chrono::seconds(1));
    bool hasGivenUp() const { return m_gaveUp; }

  private:
    void check();

    std::string m_device;
    std::chrono::seconds m_limit;
    std::ostream& m_err;
    std::chrono::steady_clock::time_point m_start;
    QTimer m_timer;
    bool m_gaveUp = false;
};

} // namespace zrm::cli
