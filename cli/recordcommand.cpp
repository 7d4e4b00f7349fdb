/*
 * Records meter readings without windows: rows go to out, notices and errors to err. Options are
 * parsed before anything is created, then a session is built and its run is wired to an event loop
 * by signals. Each recorded sample is first printed and then counted, and the loop quits when the
 * run reaches Idle, on SIGINT or SIGTERM, or when waiting for the port fails. The data folder has
 * to be claimed and cleared before the run begins. The exit status is 2 for bad usage, 1 for a
 * failure and 0 otherwise.
 */
#include "base/inifile.h"
#include "base/startup.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/portwait.h"
#include "cli/publishing.h"
#include "files/exportrow.h"
#include "files/logexport.h"
#include "files/recorder.h"
#include "files/unsavedrecording.h"
#include "meter/meterstate.h"
#include "run/metersession.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace zrm::cli {

namespace {

// Index 0 is the read end and index 1 the write end. A signal handler gets no context pointer, so
// the pipe has to be global, which limits the process to one StopSignals object at a time.
int g_signalPipe[2] = {-1, -1};

// A handler may call only async-signal-safe functions; write() is one, while run.stop() or Qt
// calls from here could deadlock. The byte just wakes the event loop, where the real work is done.
// A failed write on a full pipe loses nothing, because the bytes already waiting ask for the same
// stop.
extern "C" void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Ctrl-C and SIGTERM end the recording in order, through the event loop.
class StopSignals {
  public:
    StopSignals() {
        // O_NONBLOCK serves both ends: the handler cannot hang on a full pipe, and the loop that
        // drains the pipe ends when it is empty instead of waiting for another signal.
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("cannot create a pipe for signals");
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        // The pipe is open before the handlers go in, so even a signal that comes at once has
        // somewhere to write. The former actions are kept for the destructor, SIGINT in slot 0 and
        // SIGTERM in slot 1.
        for (int signal : {SIGINT, SIGTERM})
            sigaction(signal, &action, &m_previous[signal == SIGINT ? 0 : 1]);
        notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    }
    ~StopSignals() {
        // The order matters: the notifier goes before the descriptor it watches, and the old
        // actions are back before the write end closes. Otherwise a late signal could write into a
        // closed descriptor, or one reused for another file.
        notifier.reset();
        sigaction(SIGINT, &m_previous[0], nullptr);
        sigaction(SIGTERM, &m_previous[1], nullptr);
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
    std::unique_ptr<QSocketNotifier> notifier;

  private:
    struct sigaction m_previous[2]{};
};

// A run without windows: its link states and messages are lines on err.
class ConsoleHost : public RunHost {
  public:
    explicit ConsoleHost(std::ostream& err) : m_err(err) {}

    // Set by message() and not cleared again, so a single message makes runRecord() return 1 even
    // if recording went on afterwards. Link states do not set it.
    bool failed = false;

    void showLinkStatus(const std::string& text) override {
        if (!text.empty())
            m_err << "zrm-cli record: " << text << "\n" << std::flush;
    }
    void message(const std::string& text) override {
        failed = true;
        m_err << "zrm-cli record: " << text << "\n" << std::flush;
    }
    void tooManyFiles() override { message("Too many files!"); }

  private:
    std::ostream& m_err;
};

// A sink of the run: one line on out per recorded sample, the list's row, or
// the row of the export format, stamped with the sample's own instant.
class RowStream {
  public:
    RowStream(std::ostream& out, std::optional<ExportSettings> format)
        : m_out(out), m_format(std::move(format)) {}

    void sampleRecorded(const SessionSample& recorded) {
        const RecordedSample& s = recorded.sample;
        if (!m_format) {
            m_out << listRowText(s.number, s.ac, s.value, s.overload, s.unit, s.time) << "\n"
                  << std::flush;
            return;
        }
        // The preamble waits for the first sample, so a run that records nothing leaves out empty.
        // The flush after each row lets a reader at the end of a pipe see a sample as soon as it
        // is recorded.
        if (m_first)
            m_out << exportPreamble(*m_format);
        m_first = false;
        m_out << exportLine(m_rows.fromSample(s, recorded.instant), *m_format) << std::flush;
    }

  private:
    std::ostream& m_out;
    std::optional<ExportSettings> m_format;
    ExportRowMaker m_rows;
    bool m_first = true;
};

// The interval box's range; a run time and a sample count may go further.
constexpr long kMaxInterval = std::numeric_limits<std::int16_t>::max();
// 2147483647 seconds is about 68 years, while the interval's 32767 seconds is about nine hours.
constexpr long kMaxCount = std::numeric_limits<std::int32_t>::max();

// Makes the data folder this command's, then puts an unsaved recording in it
// out of the way: nobody is there to ask (a service may restart the command
// after a crash), so it is moved into a dated folder beside the working files
// unless discardUnsaved gives it up. False when the folder cannot be had; the
// reason has gone to err.
bool prepareDataFolder(Recorder& recorder, bool discardUnsaved, std::ostream& err) {
    // The claim comes first because the steps below may move or forget files in that folder. An
    // empty string means the folder was obtained.
    if (const std::string busy = recorder.claimDataFolder(); !busy.empty()) {
        err << "zrm-cli record: " << busy << "\n";
        return false;
    }
    const std::string folder = recorder.dataFolder();
    if (!unsavedRecordingLastFile(folder))
        return true;
    if (discardUnsaved) {
        recorder.forgetUnsavedRecording();
        return true;
    }
    const MovedRecording moved = moveUnsavedRecording(folder, localNow());
    // A failed move stops the command before recording starts, so the old recording is not put at
    // risk by a new one.
    if (!moved.error.empty()) {
        err << "zrm-cli record: " << moved.error << "\n";
        return false;
    }
    // This is a notice and not a failure, but it still goes to err so that out carries nothing but
    // rows.
    err << "zrm-cli record: the unsaved recording in " << folder << " was moved to " << moved.folder
        << "/\n";
    return true;
}

} // namespace

int runRecord(const Args& args, std::ostream& out, std::ostream& err) {
    std::string home;
    std::optional<std::string> port;
    std::optional<long> interval, samples, seconds;
    bool reconnect = false;
    bool discardUnsaved = false;
    std::optional<ExportSettings> format;
    PublishOptions publishing;
    try {
        home = optionValue(args, "--home").value_or("");
        port = optionValue(args, "--port");
        interval =
            wholeNumberOption(args, "--interval", 0, kMaxInterval, "a whole number of seconds");
        samples = wholeNumberOption(args, "--samples", 1, kMaxCount, "a whole number of samples");
        seconds = wholeNumberOption(args, "--seconds", 0, kMaxCount, "a whole number of seconds");
        format = exportOptions(args);
        // The two limits work in different places: --samples is counted by a slot below, --seconds
        // is handed to the run as its run time.
        if (samples && seconds)
            throw std::invalid_argument("give --samples or --seconds, not both");
        publishing = publishOptions(args);
        // The names listed are the options that take a value, so their values are not mistaken for
        // stray arguments. For "--samples 5 --reconnect" only "--reconnect" is left for the loop.
        // A new option with a value must be added here as well.
        for (const std::string& arg : positionalArgs(
                 args, {"--home", "--port", "--interval", "--samples", "--seconds", "--format",
                        "--dialect", "--publish", "--password-file", "--device-name"})) {
            if (arg == "--reconnect")
                reconnect = true;
            else if (arg == "--discard-unsaved")
                discardUnsaved = true;
            else
                throw std::invalid_argument("unexpected argument \"" + arg + "\"");
        }
    } catch (const std::exception& e) {
        err << "zrm-cli record: " << e.what() << "\n";
        return 2;
    }

    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv for its whole life, hence the
        // statics. An application that already exists is used as it is, since Qt allows only one.
        static int argc = 1;
        static char name[] = "zrm-cli";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    const std::optional<std::string> folder = programFolder(home, "record", err);
    if (!folder)
        return 1;
    auto context = std::make_unique<AppContext>();
    initialiseContext(*context, *folder);
    MeterSession session(*context, firstMeterName(IniFile(context->settings).loaded()));
    ConsoleHost host(err);
    session.showIn(host);
    Recorder& recorder = session.recorder();
    AcquisitionRun& run = session.run();
    RunConfig config;
    config.continueTicked = true;
    // The cast loses nothing, because kMaxInterval was the upper bound given when the option was
    // parsed.
    config.interval = static_cast<std::int16_t>(interval.value_or(0));
    config.runTime = seconds.value_or(0);
    run.setConfig(config);
    if (port)
        run.setPortOverride(QString::fromStdString(*port));
    // Scripts rely on the command ending when the port goes; only --reconnect
    // waits for the meter to come back.
    run.setReconnect(reconnect);
    RowStream rows(out, format);
    // Connected before the counting slot below. Qt calls slots in the order of connection, so the
    // row of the last wanted sample is printed before that slot stops the run.
    QObject::connect(&run, &AcquisitionRun::sampleRecorded, &session,
                     [&rows](const SessionSample& sample) { rows.sampleRecorded(sample); });
    std::optional<ConsolePublishing> publisher;
    // The options are moved away here, so publishing must not be read after this point.
    if (publishing.target)
        publisher.emplace(run, std::move(publishing), err);

    QEventLoop loop;
    long recorded = 0;
    QObject::connect(&run, &AcquisitionRun::sampleRecorded, &loop, [&](const SessionSample&) {
        // With --samples 3 the third call brings recorded to 3 and stops the run. Without a limit
        // the test ends at samples and nothing is counted.
        if (samples && ++recorded >= *samples)
            run.stop();
    });
    QObject::connect(&run, &AcquisitionRun::phaseChanged, &loop, [&](AcquisitionRun::Phase phase) {
        if (phase == AcquisitionRun::Phase::Idle)
            loop.quit();
    });
    // From here on Ctrl-C no longer kills the process. A signal that arrives before loop.exec()
    // stays in the pipe as a byte and takes effect once the loop runs.
    StopSignals stopSignals;
    QObject::connect(stopSignals.notifier.get(), &QSocketNotifier::activated, &loop, [&] {
        char byte;
        // Bytes left behind would keep the pipe readable and fire the notifier again and again.
        // Two quick signals leave two bytes but cause one stop.
        while (::read(g_signalPipe[0], &byte, 1) > 0) {
        }
        run.stop();
        // Quitting directly also covers a command still waiting for its port, where the run has
        // not begun and may have no phase change to report.
        loop.quit();
    });

    if (!prepareDataFolder(recorder, discardUnsaved, err))
        return 1;
    // Scripts and services may start before the meter's adapter is plugged in.
    std::optional<PortWait> portWait;
    const QString device = QString::fromStdString(port.value_or(""));
    // Only --reconnect waits for a missing port; otherwise begin() is tried at once. The wait gets
    // the --seconds value too, or zero when none was given.
    if (const auto missing = reconnect ? missingPort(context->settings, device) : std::nullopt) {
        portWait.emplace(*missing, std::chrono::seconds(seconds.value_or(0)), err);
        portWait->appeared = [&] {
            if (!run.begin())
                loop.quit();
        };
        portWait->gaveUp = [&] { loop.quit(); };
        portWait->start();
    } else if (!run.begin()) {
        return 1;
    }
    loop.exec();
    // The run may have been stopped already by a signal or a full sample count, so stop() has to
    // accept a second call.
    run.stop();
    // finish() is given the loop after exec() has returned. Without a publisher there is nothing
    // to deliver, which counts as success.
    const bool published = !publisher || publisher->finish(loop);
    const bool gaveUp = portWait && portWait->hasGivenUp();
    return host.failed || gaveUp || !published ? 1 : 0;
}

} // namespace zrm::cli
