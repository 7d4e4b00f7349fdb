/*
 * Builds a session around a single state object that the recorder and the run share; both report
 * to the session's own m_nobody until showIn hands the two of them another host.
 */
#include "run/metersession.h"

namespace zrm {

MeterSession::MeterSession(AppContext& context, std::string name, std::string dataFolder,
                           const MeterProtocol& protocol, QObject* parent)
    : QObject(parent), m_state{context, std::move(name)}, m_recorder(m_state, m_nobody),
      m_run(m_state, m_recorder, m_nobody, protocol) {
    initialiseMeter(m_state);
    if (!dataFolder.empty())
        m_recorder.setDataFolder(std::move(dataFolder));
}

MeterSession::~MeterSession() = default;

void MeterSession::showIn(RunHost& host) {
    m_recorder.setViews(host);
    m_run.setHost(host);
}

} // namespace zrm
