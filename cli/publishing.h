#pragma once

#include "cli/commands.h"
#include "publish/publishtarget.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

class QEventLoop;

namespace zrm {
class AcquisitionRun;
class RunPublisher;
} // namespace zrm

namespace zrm::cli {

// --publish URL, --password-file FILE and --device-name NAME of record.
struct PublishOptions {
    std::optional<PublishTarget> target; // none without --publish
    std::string device;                  // empty: the default device name
};

// The options from args (the password from its file or ZRM_MQTT_PASSWORD).
// Throws std::invalid_argument with the reason when they are malformed.
PublishOptions publishOptions(const Args& args);

// Publishing of one record command: the broker's states and dropped samples
// are lines on err, prefixed like the command's other messages.
class ConsolePublishing {
  public:
    ConsolePublishing(AcquisitionRun& run, PublishOptions options, std::ostream& err);
    ~ConsolePublishing();

    // After the run: gives the broker up to kDrainSeconds to take what is
    // still queued, running loop until then (a signal that quits loop ends
    // the wait). False, with a line on err, when samples were not published.
    bool finish(QEventLoop& loop);

    static constexpr int kDrainSeconds = 10;

  private:
    std::unique_ptr<RunPublisher> m_publishing;
    std::ostream& m_err;
};

} // namespace zrm::cli
