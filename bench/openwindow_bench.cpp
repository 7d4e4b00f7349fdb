// Opening a log file of a million records in the window, with the list and
// the graph shown: from the open command to the last row in the list, the
// statistics in the panels and the graph repainted.
#include "bench/benchrow.h"
#include "bench/recording.h"

#include "app/opencommand.h"
#include "app/readerwindowviews.h"
#include "base/startup.h"
#include "files/recorder.h"
#include "meter/meterstate.h"
#include "tests/testmeter.h"
#include "views/graphwindow.h"
#include "views/listwindow.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

constexpr std::int32_t kRecords = 1000000;

// Builds the windows and the open command once, then opens the same file in each iteration. The
// recording, the windows and the first painting are all done before timing starts.
void openInWindow(benchmark::State& bench) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("zrm_bench_openwindow_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "million.000").string();
    if (!zrm::bench::writeRecording(path, kRecords)) {
        bench.SkipWithError("cannot write the recording");
        return;
    }
    auto context = std::make_unique<zrm::AppContext>();
    auto state = std::make_unique<zrm::MeterState>(zrm::MeterState{*context});
    zrm::test::initialise(*state, folder.string());
    // Makes the sample buffer setting match the record count of the file.
    state->context.settings.BufferSize = kRecords;
    // The recorder is handed a plain views object of its own, while the list and graph are fed
    // through the views given to the open command.
    zrm::RecordingViews noViews;
    zrm::Recorder recorder(*state, noViews);
    zrm::ListWindow list(nullptr);
    zrm::GraphWindow graph(*state, nullptr);
    list.show();
    graph.show();
    zrm::ReaderWindowViews views(list, graph, [](int, const QString&) {});
    zrm::OpenCommand open(*state, recorder, views, nullptr);
    bool done = false;
    // The open command reports its end by a signal. The handler only sets the flag that the timed
    // loop waits on.
    QObject::connect(&open, &zrm::OpenCommand::finished, [&done] { done = true; });
    // Handles the events of showing the two windows here, so their first painting is not charged
    // to the first iteration.
    QApplication::processEvents();
    for (auto _ : bench) {
        // Cleared before the call and not after it, so a finish signalled from inside openFile is
        // not lost and the wait below cannot hang on it.
        done = false;
        open.openFile(QString::fromStdString(path));
        while (!done)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // What the read asked to be painted, painted.
        QApplication::processEvents();
        // The list is expected to hold one row more than there are records, 1,000,001 here.
        if (list.rowCount() != kRecords + 1)
            bench.SkipWithError("not every record reached the list");
    }
    std::filesystem::remove_all(folder);
}
// Wall time is used because the loop may sleep while waiting for events, which CPU time would
// miss. Both settings become part of the reported name that main looks up.
BENCHMARK(openInWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. The final 0 keeps
    // a value already set, so the benchmark can still be run on a real display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    zrm::bench::RowReporter reporter;
    if (!zrm::bench::runBenchmarks(argc, argv, reporter))
        return 1;
    zrm::bench::printRow(
        "opening a 1,000,000-record file in the window (list and graph shown)",
        zrm::bench::fixed(reporter.milliseconds("openInWindow/iterations:3/real_time") / 1000, 2) +
            " s",
        "< 0.3 s");
    return 0;
}
