#pragma once

#include "publish/publishsettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace zrm {

struct AppContext;
class AcquisitionRun;
class RunPublisher;

// The window's publishing. Every Begin reads the [Publish] settings afresh;
// the samples of the run go to that broker, and panel 1 shows the broker's
// state whenever it changes: a short text that fits the panel, and the whole
// line (the reason, what happens to the samples) for its tooltip. A run with the same broker, user
// and password as the last one keeps its connection and queue; otherwise the earlier publisher is
// given time to send what it still holds and then ends.
class PublishControl : public QObject {
    Q_OBJECT

  public:
    using PanelText = std::function<void(const QString& text, const QString& detail)>;

    PublishControl(const AppContext& context, AcquisitionRun& run, PanelText panel1,
                   QObject* parent = nullptr);

    // Off: no run publishes (the demo's simulated readings must never reach a
    // broker as a meter's). On by default.
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // The publisher of the current or last run; null when nothing is published.
    RunPublisher* current() const { return m_current; }

  private:
    void runStarting();
    void retireCurrent();

    const AppContext& m_context;
    AcquisitionRun& m_run;
    PanelText m_panel1;
    RunPublisher* m_current = nullptr;
    bool m_enabled = true;
    PublishSettings m_settings;
    std::optional<std::string> m_password;
    QString m_port;
    // The current publisher's last state, shown again at a Begin.
    QString m_stateText, m_stateDetail;
};

} // namespace zrm
