#pragma once

#include "sim/pseudoterminal.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace zrm {

// A simulated meter inside the program, for trying every view without one:
// it streams a scripted scenario into a pseudo-terminal at the meter's own
// pace, and the program opens devicePath() as its serial port. Bytes nobody
// reads are dropped after a moment, as on a real line.
class DemoMeter : public QObject {
    Q_OBJECT

  public:
    // `scenario` is a name from scenarios(); an unknown name plays the tour.
    explicit DemoMeter(QObject* parent = nullptr, std::string scenario = "tour");
    ~DemoMeter() override;

    // Opens the pseudo-terminal and starts streaming, the first packet at
    // once. False, with the reason in `error` when given, if no
    // pseudo-terminal can be had. A second call while running does nothing.
    bool start(QString* error = nullptr);
    // Ends the stream and closes the pseudo-terminal; a program that still
    // has the port open then sees it lost.
    void stop();

    // "/dev/pts/N" while running, else empty.
    QString devicePath() const;

    // The time from one packet to the next, a millisecond at least: the
    // meter's own pace unless set, a faster one for tests that only need
    // packets to flow. Set while running, it holds from the next packet on.
    void setInterval(std::chrono::milliseconds interval);

    static constexpr std::chrono::milliseconds kInterval{250}; // 4 packets a second

  private:
    void sendNextStep();

    std::string m_scenario;
    std::chrono::milliseconds m_interval = kInterval;
    std::optional<PseudoTerminal> m_terminal;
    QTimer m_timer;
    std::size_t m_step = 0;
};

} // namespace zrm
