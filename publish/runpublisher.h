#pragma once

#include "files/exportrow.h"
#include "publish/publisher.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace zrm {

class AcquisitionRun;
struct SessionSample;

// A sink of a run: publishes every sample it records as one JSON object, the
// row of the JSON Lines export with the device it came from, stamped with the
// sample's own instant. The log files are written
// first and never wait for the broker. The connection is made when the run
// begins; its retained status names the device. Samples dropped from a full
// queue are counted when the run ends.
class RunPublisher : public QObject {
    Q_OBJECT

  public:
    // device names the meter in every message; empty: "<host name>:<port>",
    // such as "bench3:ttyUSB0".
    RunPublisher(AcquisitionRun& run, PublishTarget target, std::string device = {},
                 QObject* parent = nullptr);

    Publisher& publisher() { return *m_publisher; }

    // Takes no more samples from the run; what is queued still goes out.
    void detach();

    // The device name used when none is given, for the run's port: this
    // computer's name and the device's file name for a serial port
    // ("bench:ttyUSB0"), the URL for a network port.
    static std::string defaultDevice(const QString& port);

  private:
    void phaseChanged();
    void runBegins();
    void sampleRecorded(const SessionSample& sample);

    AcquisitionRun& m_run;
    std::unique_ptr<Publisher> m_publisher;
    std::string m_device;
    bool m_deviceGiven;
    std::optional<ExportRowMaker> m_rows; // one per run: elapsed_s counts from its first sample
};

} // namespace zrm
