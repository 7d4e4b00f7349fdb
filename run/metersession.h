#pragma once

#include "files/recorder.h"
#include "meter/meterstate.h"
#include "run/acquisitionrun.h"

#include <QObject>

#include <string>

namespace zrm {

struct AppContext;

// One meter of the program: its state (reading, statistics, samples, graph),
// the recorder of its working log files and its acquisition run. main()
// creates the sessions with the program's context; a window that shows a
// session tells it so through showIn, and nothing in a session knows which
// window that is. Outputs subscribe to the run's signals.
class MeterSession : public QObject {
    Q_OBJECT

  public:
    // name: letters, digits and '_' (see isMeterName). dataFolder: where the
    // working log files go; empty for the program folder's data/. protocol:
    // the family of the meter.
    MeterSession(AppContext& context, std::string name, std::string dataFolder = {},
                 const MeterProtocol& protocol = lcdPacketProtocol(), QObject* parent = nullptr);
    ~MeterSession() override;

    const std::string& name() const { return m_state.name; }
    MeterState& state() { return m_state; }
    const MeterState& state() const { return m_state; }
    AppContext& context() { return m_state.context; }
    Recorder& recorder() { return m_recorder; }
    const Recorder& recorder() const { return m_recorder; }
    AcquisitionRun& run() { return m_run; }
    const AcquisitionRun& run() const { return m_run; }

    // From now on the recording's list, graph and panels and the run's
    // notices go to host; until then nobody is told. A host that goes away
    // first calls showNowhere.
    void showIn(RunHost& host);
    void showNowhere() { showIn(m_nobody); }

  private:
    MeterState m_state;
    RunHost m_nobody;
    Recorder m_recorder;
    AcquisitionRun m_run;
};

} // namespace zrm
