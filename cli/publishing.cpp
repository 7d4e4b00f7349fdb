/*
 * Connects the record command to a RunPublisher: publishOptions checks the options,
 * ConsolePublishing turns the publisher's signals into lines on err during the run, and finish
 * waits a limited time for queued samples afterwards. Whether samples are still pending at the end
 * decides the result of finish.
 */
#include "cli/publishing.h"

#include "cli/options.h"
#include "publish/runpublisher.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <ostream>
#include <stdexcept>

namespace zrm::cli {

PublishOptions publishOptions(const Args& args) {
    const auto url = optionValue(args, "--publish");
    const auto passwordFile = optionValue(args, "--password-file");
    const auto device = optionValue(args, "--device-name");
    if (!url) {
        if (passwordFile || device)
            throw std::invalid_argument("--password-file and --device-name go with --publish");
        return {};
    }
    std::string error;
    // getenv gives null when the variable is unset, and that null is passed on as it is.
    auto target = makePublishTarget(*url, passwordFile, std::getenv(kPasswordVariable), error);
    if (!target)
        throw std::invalid_argument(error);
    // An empty name is refused because an empty device in the result stands for the default name.
    if (device && device->empty())
        throw std::invalid_argument("--device-name needs a name");
    return {std::move(target), device.value_or("")};
}

// options.target must hold a value, since it is dereferenced unchecked; publishOptions leaves it
// empty without --publish.
ConsolePublishing::ConsolePublishing(AcquisitionRun& run, PublishOptions options, std::ostream& err)
    : m_publishing(std::make_unique<RunPublisher>(run, std::move(*options.target),
                                                  std::move(options.device))),
      m_err(err) {
    const auto line = [this](const QString& text) {
        m_err << "zrm-cli record: " << text.toStdString() << "\n" << std::flush;
    };
    Publisher& publisher = m_publishing->publisher();
    // RunPublisher is the context object, so these connections end when m_publishing is destroyed.
    QObject::connect(&publisher, &Publisher::stateChanged, m_publishing.get(),
                     [line](BrokerState, const QString& text) { line(text); });
    QObject::connect(&publisher, &Publisher::droppingStarted, m_publishing.get(), line);
    QObject::connect(&publisher, &Publisher::samplesDropped, m_publishing.get(),
                     [line](quint64, const QString& text) { line(text); });
}

// Defined here because unique_ptr needs the complete RunPublisher to delete it, and the header
// only declares that class.
ConsolePublishing::~ConsolePublishing() = default;

bool ConsolePublishing::finish(QEventLoop& loop) {
    Publisher& publisher = m_publishing->publisher();
    // A broker that refused the login will not take the rest within moments.
    if (publisher.pending() > 0 && publisher.state() != BrokerState::Refused) {
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto drained =
            QObject::connect(&publisher, &Publisher::drained, &loop, &QEventLoop::quit);
        publisher.notifyWhenDrained();
        // 10 * 1000 = 10000 ms; whichever comes first, this or drained, quits the loop.
        timeout.start(kDrainSeconds * 1000);
        loop.exec();
        // Publisher and loop both live on after this wait, so a later drained signal would
        // otherwise quit the loop again.
        QObject::disconnect(drained);
    }
    publisher.reportDropped();
    // Counted afresh, because the loop may have ended by timeout or another quit with samples
    // still queued.
    if (const std::size_t left = publisher.pending(); left > 0) {
        m_err << "zrm-cli record: " << left << (left == 1 ? " sample was" : " samples were")
              << " not published to " << brokerAddress(publisher.url())
              << "; the log files hold every sample\n"
              << std::flush;
        return false;
    }
    return true;
}

} // namespace zrm::cli
