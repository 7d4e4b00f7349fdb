#include "sim/demometer.h"

#include "sim/scenarios.h"

#include <algorithm>
#include <utility>

namespace zrm {

DemoMeter::DemoMeter(QObject* parent, std::string scenario)
    : QObject(parent), m_scenario(isScenario(scenario) ? std::move(scenario) : "tour") {
    // A precise timer keeps its own schedule, so the pace does not drift
    // with the time each step takes.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &DemoMeter::sendNextStep);
}

DemoMeter::~DemoMeter() = default;

void DemoMeter::setInterval(std::chrono::milliseconds interval) {
    m_interval = std::max(interval, std::chrono::milliseconds(1));
    m_timer.setInterval(m_interval);
}

bool DemoMeter::start(QString* error) {
    if (m_terminal)
        return true;
    std::string reason;
    m_terminal = PseudoTerminal::open(&reason);
    if (!m_terminal) {
        if (error)
            *error = QString::fromStdString(reason);
        return false;
    }
    m_step = 0;
    sendNextStep();
    m_timer.start();
    return true;
}

void DemoMeter::stop() {
    m_timer.stop();
    m_terminal.reset();
}

QString DemoMeter::devicePath() const {
    return m_terminal ? QString::fromStdString(m_terminal->slavePath()) : QString();
}

void DemoMeter::sendNextStep() {
    // The outcome needs no handling: a step nobody takes is lost, as on a
    // real line, and the slave we keep open spares the master any hang-up.
    m_terminal->sendStep(scenarioStep(m_scenario, m_step),
                         unreadLimit(1000.0 / static_cast<double>(m_interval.count())));
    ++m_step;
}

} // namespace zrm
