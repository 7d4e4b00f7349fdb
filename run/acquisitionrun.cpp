#include "run/acquisitionrun.h"

#include "files/samplebuffers.h"
#include "meter/meterstate.h"
#include "meter/samplingschedule.h"

#include <string>

using namespace std::chrono_literals;

namespace zrm {

AcquisitionRun::AcquisitionRun(MeterState& state, Recorder& recorder, RunHost& host,
                               const MeterProtocol& protocol, QObject* parent)
    : QObject(parent), m_state(state), m_recorder(recorder), m_host(&host), m_protocol(protocol),
      m_link(protocol) {
    m_link.setFrameHandler(
        [this](std::span<const std::uint8_t> frame) { return frameArrived(frame); });
    connect(&m_link, &MeterLink::lost, this, &AcquisitionRun::portLost);
    connect(&m_link, &MeterLink::notice, this,
            [this](const QString& text) { m_host->message(text.toStdString()); });
    connect(&m_link, &MeterLink::bytesArrived, this,
            [this] { m_watch.bytesArrived(m_linkClock()); });
    m_linkTimer.setSingleShot(true);
    connect(&m_linkTimer, &QTimer::timeout, this, &AcquisitionRun::checkLink);
}

void AcquisitionRun::setLinkCheckInterval(std::chrono::milliseconds interval) {
    m_linkCheckEvery = interval;
}

void AcquisitionRun::applyInterval() {
    m_state.run.SampleInterval = m_config.interval;
}

void AcquisitionRun::setPhase(Phase phase) {
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}

bool AcquisitionRun::begin() {
    if (m_phase != Phase::Idle)
        return true;
    // Before anything else: a folder another process records into is not
    // touched at all.
    if (const std::string busy = m_recorder.claimDataFolder(); !busy.empty()) {
        m_host->message(busy);
        return false;
    }
    QString error;
    const PortSettings port = readPortSettings(m_state.context.settings, &error, m_portOverride);
    if (!error.isEmpty()) {
        m_host->message(error.toStdString());
        return false;
    }

    // The last recording (buffers, list, graph, statistics, files) stays
    // whole until the first packet starts the new one: a Begin that records
    // nothing must leave it to be saved or printed.
    m_host->setPanelText(1, {});
    m_host->repaintGraph();

    if (!m_link.open(port, &error)) {
        m_host->message(error.toStdString());
        return false;
    }
    m_port = port;
    m_host->setRunningCaption(true);
    m_watch.restart(m_linkClock());
    showLinkStatus(waitingText(port.device.toStdString()));
    m_linkTimer.start(m_linkCheckEvery);
    setPhase(Phase::Waiting);
    return true;
}

void AcquisitionRun::stop() {
    if (m_phase == Phase::Idle)
        return;
    m_host->setRunningCaption(false);
    m_linkTimer.stop();
    m_reconnecting = false;
    clearLinkStatus();
    m_link.close();
    // Without a first packet the recording never started; there is nothing to end.
    if (m_phase == Phase::Running)
        m_recorder.EndLogFiles(m_config.continueTicked);
    setPhase(Phase::Idle);
}

bool AcquisitionRun::frameArrived(std::span<const std::uint8_t> frame) {
    if (m_phase == Phase::Idle)
        return true;
    const std::optional<MeterReading> reading = m_protocol.decode(frame);
    if (!reading)
        return false;
    const PacketOutcome outcome = AcquireReading(m_state, *reading);
    const LinkWatch::Instant now = m_linkClock();
    m_watch.validPacket(now);
    // No check can find trouble before the quiet limit has passed since this
    // packet: while the meter sends, the packets move the check on, and the
    // program is not woken for it at all. Once a second is enough for that,
    // and spares a fast meter's packets the timer's restart.
    if (!m_reconnecting && (!m_linkCheckMoved || now - *m_linkCheckMoved >= 1s)) {
        m_linkTimer.start(m_linkCheckEvery * m_watch.secondsToNextCheck(now));
        m_linkCheckMoved = now;
    }
    clearLinkStatus();
    if (m_phase == Phase::Waiting)
        startRecording();
    else
        pass(outcome);
    return true;
}

void AcquisitionRun::startRecording() {
    RunTimes& run = m_state.run;
    Statistics& stats = m_state.stats;
    // The buffers grow with the samples: a large file size costs nothing
    // until it is filled.
    emptySampleBuffers(m_state.samples);
    m_state.samples.LogFileNumber = 0;
    stats.StatCount = 1;
    stats.StatMin = stats.StatMax = stats.StatAverage = m_state.reading.LastValue;
    // The statistics just started belong to this unit; an empty previous unit
    // would throw them away at the first sample.
    stats.PrevUnitText = m_state.reading.UnitText;
    run.StartTime = m_monotonicClock();
    run.SampleInterval = m_config.interval;
    if (const std::string error = m_recorder.StartLogFiles(); !error.empty()) {
        stop();
        m_host->message(error);
        return;
    }
    run.NextSampleTime = scheduleFrom(m_monotonicClock(), run.SampleInterval);
    m_scheduleFromNextPass = false;
    setPhase(Phase::Running);
}

void AcquisitionRun::pass(const PacketOutcome& outcome) {
    RunTimes& run = m_state.run;
    emit readingAcquired(outcome);
    if (m_scheduleFromNextPass) {
        m_scheduleFromNextPass = false;
        run.NextSampleTime = scheduleFrom(m_monotonicClock(), run.SampleInterval);
    }
    if (SampleDue(run.NextSampleTime, run.SampleInterval, m_monotonicClock())) {
        if (!recordSample())
            return;
        m_host->showStatistics(UpdateStatistics(m_state.stats, m_state.reading));
    }
    if (m_config.continueTicked &&
        runTimeReached(m_config.runTime, run.StartTime, m_monotonicClock()))
        stop();
}

bool AcquisitionRun::recordSample() {
    const SampleTime time = m_clock();
    switch (m_recorder.RecordSample(m_config.record && m_config.continueTicked, time.local)) {
    case RecordOutcome::Written:
        emit sampleRecorded({&m_state, m_recorder.lastSample(), time.instant});
        return true;
    case RecordOutcome::Skipped:
        return true;
    case RecordOutcome::Failed:
        stop();
        m_host->message(m_recorder.lastError());
        return false;
    case RecordOutcome::TooManyFiles:
        // The sample is in the last file; only the next one has no file.
        emit sampleRecorded({&m_state, m_recorder.lastSample(), time.instant});
        stop();
        m_host->tooManyFiles();
        return false;
    }
    return false;
}

void AcquisitionRun::recordOneSample() {
    // Before the first packet the recording has not started; a sample then
    // would land in the previous run's file.
    if (m_phase == Phase::Running)
        recordSample();
    else
        m_state.run.OneSampleRequest = false;
}

void AcquisitionRun::portLost(const QString& reason) {
    const QString device = m_link.device();
    if (m_reconnectOverride.value_or(m_port.reconnect)) {
        m_reconnecting = true;
        m_scheduleFromNextPass = true;
        showLinkStatus(reconnectingText(device.toStdString()));
        m_linkTimer.start(m_linkCheckEvery);
        return;
    }
    stop();
    m_recorder.closeLogFile();
    m_host->message("The connection to " + device.toStdString() +
                    " was lost: " + reason.toStdString());
}

void AcquisitionRun::checkLink() {
    watchLink();
    emit linkChecked();
}

void AcquisitionRun::watchLink() {
    if (m_reconnecting) {
        // Without packets no pass tests the run time; an absent meter must not
        // keep a timed run going.
        if (m_phase == Phase::Running && m_config.continueTicked &&
            runTimeReached(m_config.runTime, m_state.run.StartTime, m_monotonicClock())) {
            stop();
            return;
        }
        reopen();
        m_linkTimer.start(m_linkCheckEvery);
        return;
    }
    const LinkWatch::Instant now = m_linkClock();
    if (const auto notice = m_watch.check(now))
        showLinkStatus(noticeText(*notice, m_port.device.toStdString()));
    m_linkTimer.start(m_linkCheckEvery * m_watch.secondsToNextCheck(now));
}

void AcquisitionRun::reopen() {
    // Until the device is back every try fails; that is what the status
    // already says, so the reasons are not shown.
    QString error;
    if (!m_link.open(m_port, &error))
        return;
    m_reconnecting = false;
    m_watch.restart(m_linkClock());
    showLinkStatus(waitingText(m_port.device.toStdString()));
}

void AcquisitionRun::showLinkStatus(const std::string& text) {
    m_linkStatusShown = true;
    m_host->showLinkStatus(text);
}

void AcquisitionRun::clearLinkStatus() {
    if (!m_linkStatusShown)
        return;
    m_linkStatusShown = false;
    m_host->showLinkStatus({});
}

} // namespace zrm
