/*
 * Carries a recording run from opening the port to closing the files. begin moves the phase from
 * Idle to Waiting, the first accepted packet moves it to Running through startRecording, and later
 * packets go through pass, which shows the reading and records a sample when one is due. The
 * user's stop, the time limit, recording errors and a lost port all end in stop, which returns to
 * Idle. The reading, statistics, samples and run flags live in the shared State, and everything
 * the user sees or enters goes through the host.
 */
#include "meter/acquisitionrun.h"

#include "app/state.h"
#include "files/samplebuffers.h"
#include "meter/samplingschedule.h"

namespace zrm {

AcquisitionRun::AcquisitionRun(State& state, Recorder& recorder, RunHost& host, QObject* parent)
    : QObject(parent), m_state(state), m_recorder(recorder), m_host(host) {
    m_link.setPacketHandler([this](const Packet& packet) { return packetArrived(packet); });
    connect(&m_link, &SerialLink::lost, this, &AcquisitionRun::portLost);
}

void AcquisitionRun::beginOrStop() {
    if (m_state.run.StopFlag)
        begin();
    else
        stop();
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
    QString error;
    const PortSettings port = readPortSettings(m_state.settings, &error, m_portOverride);
    if (!error.isEmpty()) {
        m_host.message(error);
        return false;
    }

    m_state.run.StopFlag = false;
    m_state.samples.LogFileNumber = 0;
    m_state.stats.StatCount = 1;
    m_state.run.Running = true;
    // The buffers grow with the samples; a large file size costs nothing yet.
    emptySampleBuffers(m_state.samples);
    m_host.setPanel1(QString());
    m_host.repaintGraph();

    if (!m_link.open(port, &error)) {
        // The flags were set before the port was opened, so they are put back by hand: the phase
        // is still Idle, and stop would return at once.
        m_state.run.StopFlag = true;
        m_state.run.Running = false;
        m_host.message(error);
        return false;
    }
    m_host.setRunningCaption(true);
    setPhase(Phase::Waiting);
    return true;
}

void AcquisitionRun::stop() {
    if (m_phase == Phase::Idle)
        return;
    m_state.run.StopFlag = true;
    m_state.run.Running = false;
    m_host.setRunningCaption(false);
    m_link.close();
    // Without a first packet the recording never started; there is nothing to end.
    if (m_phase == Phase::Running)
        m_recorder.EndLogFiles(m_host.continueTicked());
    // Set last, because the test above needs the phase the run was in, and because listeners
    // should find the link closed and the files ended.
    setPhase(Phase::Idle);
}

bool AcquisitionRun::packetArrived(const Packet& packet) {
    if (m_phase == Phase::Idle)
        return true;
    const PacketOutcome outcome = AcquireReading(m_state, packet);
    if (!outcome.accepted)
        return false;
    // The first packet only starts the recording; the earliest sample comes with the packet after
    // it.
    if (m_phase == Phase::Waiting)
        startRecording();
    else
        pass(outcome);
    return true;
}

void AcquisitionRun::startRecording() {
    RunControl& run = m_state.run;
    Statistics& stats = m_state.stats;
    stats.StatMin = stats.StatMax = stats.StatAverage = m_state.reading.LastValue;
    // The statistics just started belong to this unit; an empty previous unit
    // would throw them away at the first sample.
    stats.PrevUnitText = m_state.reading.UnitText;
    run.StartTime = m_clock();
    run.SampleInterval = wholeSecondsFromText(m_host.intervalText().toStdString());
    if (const std::string error = m_recorder.StartLogFiles(); !error.empty()) {
        // The phase is still Waiting, so stop closes the link without calling EndLogFiles.
        stop();
        m_host.message(QString::fromStdString(error));
        return;
    }
    // Puts the time one interval back, so that the first sample need not wait: at 12:00:00 with 10
    // seconds it becomes 11:59:50.
    run.NextSampleTime = m_clock() - std::chrono::seconds(run.SampleInterval);
    setPhase(Phase::Running);
}

void AcquisitionRun::pass(const PacketOutcome& outcome) {
    RunControl& run = m_state.run;
    m_host.showReading(outcome);
    const DateTime now = m_clock();
    if (SampleDue(run.NextSampleTime, run.SampleInterval, now)) {
        // After a failure the run is already stopped, so neither the statistics nor the time limit
        // may be handled any more. A skipped sample returns true and still updates the statistics.
        if (!recordSample())
            return;
        m_host.showStatistics(UpdateStatistics(m_state.stats, m_state.reading));
    }
    // The tick and the time text are read anew at each packet, so changes during the run count,
    // unlike the interval text, which is read once at the start.
    if (m_host.continueTicked() &&
        runTimeReached(m_host.timeText().toStdString(), run.StartTime, m_clock()))
        stop();
}

bool AcquisitionRun::recordSample() {
    switch (m_recorder.RecordSample(m_host.continueTicked(), m_clock())) {
    case RecordOutcome::Written:
        emit sampleRecorded();
        return true;
    case RecordOutcome::Skipped:
        return true;
    case RecordOutcome::Failed:
        // Stopping comes first, so the run is already Idle while the host shows the message.
        stop();
        m_host.message(QString::fromStdString(m_recorder.lastError()));
        return false;
    case RecordOutcome::TooManyFiles:
        stop();
        m_host.tooManyFiles();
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
    // The name is fetched while the link still stands, before stop closes it. closeLogFile below
    // runs in every phase, even when stop had no recording to end.
    const QString device = m_link.device();
    stop();
    m_recorder.closeLogFile();
    m_host.message(QStringLiteral("The connection to %1 was lost: %2").arg(device, reason));
}

} // namespace zrm
