#pragma once

#include "base/datetime.h"
#include "files/recorder.h"
#include "meter/acquire.h"
#include "meter/linkwatch.h"
#include "meter/seriallink.h"
#include "meter/statistics.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace zrm {

struct State;

// What a run needs from its surroundings: the controls it reads on every pass,
// and the places its results go, besides the list, graph and status panels of
// the recording. The main window is one host, zrm-cli record another. The
// notices do nothing unless overridden; the questions and the messages every
// host answers itself.
class RunHost : public RecordingViews {
  public:
    virtual bool continueTicked() const = 0;
    virtual std::string intervalText() const = 0;
    virtual std::string timeText() const = 0;
    // A decoded packet is on its way to the screen: frame, refreshes, displays.
    virtual void showReading(const PacketOutcome& /*outcome*/) {}
    virtual void showStatistics(const StatisticsPanels& /*panels*/) {}
    // What the link is doing while no readings come: waiting for the meter,
    // silence, unreadable bytes, reconnecting. Empty text takes it away.
    virtual void showLinkStatus(const std::string& /*text*/) {}
    virtual void setRunningCaption(bool /*running*/) {}
    virtual void message(const std::string& text) = 0;
    // The recorder ran out of file numbers: say "Too many files!" and end.
    virtual void tooManyFiles() = 0;
};

// The Begin/Stop state machine of an acquisition run. Begin opens the port
// and waits for the first plausible packet; from then on each packet is one
// pass, driven by the port's readyRead. Nothing polls and nothing waits.
// A timer once a second tells the host when the meter is silent or sends
// nothing readable, and, when the port was lost, tries to reopen it: the run
// and its recording go on when the meter is back.
class AcquisitionRun : public QObject {
    Q_OBJECT

  public:
    enum class Phase { Idle, Waiting, Running };
    using Clock = std::function<DateTime()>;
    using LinkClock = std::function<LinkWatch::Instant()>;
    using MonotonicClock = std::function<MonotonicTime()>;

    AcquisitionRun(State& state, Recorder& recorder, RunHost& host, QObject* parent = nullptr);

    // A device that overrides the settings file for this session (--port, demo).
    void setPortOverride(const QString& device) { m_portOverride = device; }
    // The wall clock stamps the records; the monotonic clock times the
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

    // btnWork: Begin when idle, Stop otherwise.
    void beginOrStop();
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

  signals:
    void phaseChanged(Phase phase);
    // Every recorded sample, for hosts that count them.
    void sampleRecorded();

  private:
    bool packetArrived(const Packet& packet);
    void startRecording();
    void pass(const PacketOutcome& outcome);
    void portLost(const QString& reason);
    void checkLink();
    void reopen();
    void showLinkStatus(const std::string& text);
    void clearLinkStatus();
    void setPhase(Phase phase);
    bool recordSample();

    State& m_state;
    Recorder& m_recorder;
    RunHost& m_host;
    SerialLink m_link;
    Clock m_clock = localNow;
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
