#pragma once

#include "base/datetime.h"
#include "files/exportrow.h"
#include "files/recorder.h"
#include "link/linkwatch.h"
#include "link/meterlink.h"
#include "meter/acquire.h"
#include "meter/statistics.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zrm {

struct MeterState;

// How the user set up the run: what the window's controls say, handed to the
// run whenever one of them changes (zrm-cli record gives its options once).
struct RunConfig {
    bool record = true;          // "Recording"
    bool continueTicked = false; // "Continue": every due sample is recorded
    // Seconds between samples; a new value takes effect when a recording
    // starts, or at once through AcquisitionRun::applyInterval.
    std::int16_t interval = 0;
    std::int64_t runTime = 0; // seconds of run time with "Continue"; 0 or less: no limit
};

// One recorded sample as every output receives it: the meter it belongs to,
// the sample as its record line holds it, and the instant of the clock
// reading that stamped it, to the millisecond.
struct SessionSample {
    const MeterState* meter = nullptr;
    RecordedSample sample;
    Instant instant{};
};

// What a run tells whoever shows it, besides the list, graph and status
// panels of the recording: statistics, the link's state, the caption of the
// work button, messages. Every call does nothing unless overridden, so a run
// nobody shows (a test, a second meter without a window) still runs.
class RunHost : public RecordingViews {
  public:
    virtual void showStatistics(const StatisticsPanels& /*panels*/) {}
    // What the link is doing while no readings come: waiting for the meter,
    // silence, unreadable bytes, reconnecting. Empty text takes it away.
    virtual void showLinkStatus(const std::string& /*text*/) {}
    virtual void setRunningCaption(bool /*running*/) {}
    virtual void message(const std::string& /*text*/) {}
    // The recorder ran out of file numbers: say "Too many files!" and end.
    virtual void tooManyFiles() {}
};

// The Begin/Stop state machine of an acquisition run. Begin opens the port
// and waits for the first plausible packet; from then on each packet is one
// pass, driven by the port's readyRead. Nothing polls and nothing waits.
// Outputs subscribe to readingAcquired and sampleRecorded.
// A timer once a second tells the host when the meter is silent or sends
// nothing readable, and, when the port was lost, tries to reopen it: the run
// and its recording go on when the meter is back.
class AcquisitionRun : public QObject {
    Q_OBJECT

  public:
    enum class Phase { Idle, Waiting, Running };
    using Clock = std::function<SampleTime()>;
    using LinkClock = std::function<LinkWatch::Instant()>;
    using MonotonicClock = std::function<MonotonicTime()>;

    // protocol: the family of the meter on the port.
    AcquisitionRun(MeterState& state, Recorder& recorder, RunHost& host,
                   const MeterProtocol& protocol = lcdPacketProtocol(), QObject* parent = nullptr);

    // Where the run's notices go from now on.
    void setHost(RunHost& host) { m_host = &host; }
    void setConfig(const RunConfig& config) { m_config = config; }
    // The configured interval takes effect now, during a recording too.
    void applyInterval();

    // A device that overrides the settings file for this session (--port, demo).
    void setPortOverride(const QString& device) { m_portOverride = device; }
    // The wall clock stamps the samples; the monotonic clock times the
    // sample schedule and the run-time limit.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The monotonic clock of the link's silence notices.
    void setLinkClock(LinkClock clock) { m_linkClock = std::move(clock); }
    // Replaces the Reconnect key of the settings file (zrm-cli record decides
    // by its own option); nothing restores the key.
    void setReconnect(std::optional<bool> reconnect) { m_reconnectOverride = reconnect; }
    // How often the link is checked and a lost port tried again.
    void setLinkCheckInterval(std::chrono::milliseconds interval);
    void setMonotonicClock(MonotonicClock clock) { m_monotonicClock = std::move(clock); }

    bool running() const { return m_phase != Phase::Idle; }
    // Begin: claims the data folder for this process, opens the port and
    // waits for the first packet. False when the folder is another process's
    // or the port could not be opened (the host was told why).
    bool begin();
    void stop();
    // The "One" button during a run: the recorder takes one sample now.
    void recordOneSample();

    Phase phase() const { return m_phase; }
    // The port was lost and is being tried again; the run goes on.
    bool reconnecting() const { return m_reconnecting; }
    QString device() const { return m_link.device(); }
    // Whether the link is watched, or a lost port tried again, from now on.
    bool watchingLink() const { return m_linkTimer.isActive(); }

  signals:
    void phaseChanged(Phase phase);
    // A pass's reading is decoded and in the meter's state; the displays
    // follow it.
    void readingAcquired(const zrm::PacketOutcome& outcome);
    // A sample is in the log file, the buffers, the list and the graph.
    void sampleRecorded(const zrm::SessionSample& sample);
    // The link was checked for silence, or a lost port was tried again.
    void linkChecked();

  private:
    bool frameArrived(std::span<const std::uint8_t> frame);
    void startRecording();
    void pass(const PacketOutcome& outcome);
    void portLost(const QString& reason);
    void checkLink();
    void watchLink();
    void reopen();
    void showLinkStatus(const std::string& text);
    void clearLinkStatus();
    void setPhase(Phase phase);
    bool recordSample();

    MeterState& m_state;
    Recorder& m_recorder;
    RunHost* m_host;
    RunConfig m_config;
    const MeterProtocol& m_protocol;
    MeterLink m_link;
    Clock m_clock = sampleTimeNow;
    LinkClock m_linkClock = std::chrono::steady_clock::now;
    MonotonicClock m_monotonicClock = monotonicNow;
    QString m_portOverride;
    Phase m_phase = Phase::Idle;
    PortSettings m_port;
    std::optional<bool> m_reconnectOverride;
    LinkWatch m_watch;
    QTimer m_linkTimer;
    // When a packet last moved the link check on.
    std::optional<LinkWatch::Instant> m_linkCheckMoved;
    std::chrono::milliseconds m_linkCheckEvery{1000};
    bool m_reconnecting = false;
    // The meter was away: the first pass after it samples at once and the
    // schedule goes on from there instead of catching up the absence.
    bool m_scheduleFromNextPass = false;
    bool m_linkStatusShown = false;
};

} // namespace zrm
