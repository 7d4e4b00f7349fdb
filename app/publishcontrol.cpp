/*
 * Decides, when a run enters its Waiting phase, whether that run publishes and through which
 * connection. The settings and password are read again; if they and the port match those of the
 * current publisher, it is kept, otherwise it is retired and a new one is created, whose signals
 * write to panel 1. A retired publisher no longer reaches the panel but lives on until its queue
 * is drained or the time limit passes.
 */
#include "app/publishcontrol.h"

#include "base/appcontext.h"
#include "publish/passwordfile.h"
#include "publish/runpublisher.h"
#include "run/acquisitionrun.h"

#include <QTimer>

#include <filesystem>

namespace zrm {

namespace {

// How long a publisher no run uses any more may go on sending its queue.
constexpr int kRetiredDrainMs = 60000;

QString panelText(BrokerState state, const BrokerUrl& url) {
    const QString broker = QString::fromStdString(brokerAddress(url));
    switch (state) {
    case BrokerState::Connecting:
        return QStringLiteral("Connecting to %1").arg(broker);
    case BrokerState::Connected:
        return QStringLiteral("Publishing to %1").arg(broker);
    case BrokerState::Unreachable:
        return QStringLiteral("Broker %1 unreachable").arg(broker);
    case BrokerState::Refused:
        return QStringLiteral("Broker %1 refused the login").arg(broker);
    }
    return {};
}

} // namespace

PublishControl::PublishControl(const AppContext& context, AcquisitionRun& run, PanelText panel1,
                               QObject* parent)
    : QObject(parent), m_context(context), m_run(run), m_panel1(std::move(panel1)) {
    connect(&run, &AcquisitionRun::phaseChanged, this, [this](AcquisitionRun::Phase phase) {
        if (phase == AcquisitionRun::Phase::Waiting)
            runStarting();
    });
}

void PublishControl::runStarting() {
    if (!m_enabled) {
        retireCurrent();
        return;
    }
    const PublishSettings settings = readPublishSettings(m_context.settings.IniPath);
    std::string error;
    auto url = publishUrl(settings, error);
    // Stays empty when the URL names no user or there is no password file; the run then publishes
    // without a password.
    std::optional<std::string> password;
    const std::string passwordPath = passwordFilePath(m_context.settings.ProgramFolder);
    if (url && !url->user.empty() && std::filesystem::exists(passwordPath)) {
        // A password file that cannot be read stops publishing: the URL is dropped, and the branch
        // below shows the error.
        password = readPasswordFile(passwordPath, error);
        if (!password)
            url.reset();
    }
    if (!url) {
        retireCurrent();
        // No URL and no error leaves the panel untouched.
        if (!error.empty()) {
            const QString text =
                QStringLiteral("Not publishing: %1").arg(QString::fromStdString(error));
            m_panel1(text, text);
        }
        return;
    }
    // The retained status names the port's device, so another port needs a new connection.
    if (m_current && settings == m_settings && password == m_password && m_run.device() == m_port) {
        m_panel1(m_stateText, m_stateDetail);
        return;
    }

    retireCurrent();
    m_settings = settings;
    m_password = password;
    m_port = m_run.device();
    m_current = new RunPublisher(m_run, PublishTarget{*url, password}, {}, this);
    Publisher& publisher = m_current->publisher();
    connect(&publisher, &Publisher::stateChanged, this,
            [this, &publisher](BrokerState state, const QString& text) {
                m_stateText = panelText(state, publisher.url());
                m_stateDetail = text;
                m_panel1(m_stateText, m_stateDetail);
            });
    // Only broker states are stored, so after a queue message a Begin that keeps the connection
    // brings the last broker state back to the panel.
    connect(&publisher, &Publisher::droppingStarted, this, [this](const QString& text) {
        m_panel1(QStringLiteral("Publish queue full: dropping the oldest samples"), text);
    });
    connect(&publisher, &Publisher::samplesDropped, this,
            [this](quint64 count, const QString& text) {
                m_panel1(QStringLiteral("Publish queue full: %1 dropped").arg(count), text);
            });
}

void PublishControl::retireCurrent() {
    if (!m_current)
        return;
    RunPublisher* retired = m_current;
    m_current = nullptr;
    m_stateText.clear();
    m_stateDetail.clear();
    retired->detach();
    Publisher& publisher = retired->publisher();
    // Late states of the old broker would otherwise overwrite the panel text of the new one.
    disconnect(&publisher, nullptr, this, nullptr);
    // Connected before the request, so a drained() emitted from within notifyWhenDrained() still
    // counts.
    connect(&publisher, &Publisher::drained, retired, &QObject::deleteLater);
    publisher.notifyWhenDrained();
    // The retired object is the timer's context, so nothing is called if draining has already
    // deleted it.
    QTimer::singleShot(kRetiredDrainMs, retired, &QObject::deleteLater);
}

} // namespace zrm
