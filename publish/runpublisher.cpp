/*
 * Ties a run's signals to a publisher: Waiting starts the connection, each recorded sample is
 * handed over as one JSON line, and Idle reports the dropped ones. Status and samples both carry
 * the device name, so it is settled before the start.
 */
#include "publish/runpublisher.h"

#include "link/networkport.h"
#include "run/acquisitionrun.h"

#include <QFileInfo>
#include <QSysInfo>

namespace zrm {

// m_deviceGiven tests the member, because the parameter has been moved from; it must stay declared
// after m_device.
RunPublisher::RunPublisher(AcquisitionRun& run, PublishTarget target, std::string device,
                           QObject* parent)
    : QObject(parent), m_run(run), m_publisher(std::make_unique<Publisher>(std::move(target))),
      m_device(std::move(device)), m_deviceGiven(!m_device.empty()) {
    connect(&run, &AcquisitionRun::phaseChanged, this, &RunPublisher::phaseChanged);
    connect(&run, &AcquisitionRun::sampleRecorded, this, &RunPublisher::sampleRecorded);
    // Made while the run begins, this publisher missed that phase change.
    if (m_run.phase() != AcquisitionRun::Phase::Idle)
        runBegins();
}

void RunPublisher::detach() {
    disconnect(&m_run, nullptr, this, nullptr);
}

std::string RunPublisher::defaultDevice(const QString& port) {
    // A network meter is the same meter from whichever computer reads it.
    if (const auto network = parseNetworkPort(port.toStdString()))
        return network->url();
    return (QSysInfo::machineHostName() + QLatin1Char(':') + QFileInfo(port).fileName())
        .toStdString();
}

void RunPublisher::phaseChanged() {
    // The change from Waiting to Running needs no action, as the connection was started on
    // Waiting.
    if (m_run.phase() == AcquisitionRun::Phase::Waiting)
        runBegins();
    else if (m_run.phase() == AcquisitionRun::Phase::Idle)
        m_publisher->reportDropped();
}

void RunPublisher::runBegins() {
    m_rows.emplace();
    // A given name holds for every run; a derived one is worked out again, since the port may
    // differ this time.
    if (!m_deviceGiven)
        m_device = defaultDevice(m_run.device());
    // The status names the device, known once the port is open.
    m_publisher->start(
        {FormatStatusJson("online", m_device), FormatStatusJson("offline", m_device)});
}

void RunPublisher::sampleRecorded(const SessionSample& sample) {
    if (!m_rows)
        m_rows.emplace();
    if (m_device.empty())
        m_device = defaultDevice(m_run.device());
    m_publisher->publish(
        FormatJsonLine(m_rows->fromSample(sample.sample, sample.instant), m_device));
}

} // namespace zrm
