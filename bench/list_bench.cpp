// Appending one row to a shown list that holds a million or six million rows:
// the row is stored and the grid told of it, which scrolls it into view. The
// grid's cost must not grow with the rows held; its repaint, of the rows in
// view only, follows at most four times a second and is left out here.
#include "bench/benchrow.h"
#include "views/listgrid.h"
#include "views/listwindow.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string rowText(int n) {
    return " " + std::to_string(n) + "\t 1.234 V\t03/14 09:26:53";
}

void appendRow(benchmark::State& bench) {
    const int held = static_cast<int>(bench.range(0));
    auto list = std::make_unique<zrm::ListWindow>(nullptr);
    list->clearRows();
    for (int i = 1; i <= held; ++i)
        list->addRowUtf8(rowText(i));
    list->show();
    QApplication::processEvents();
    int n = held;
    for (auto _ : bench) {
        list->addRowUtf8(rowText(++n));
        // The grid hears of rows a few times a second; here of every one.
        list->grid()->showNewRows();
    }
}
BENCHMARK(appendRow)->Arg(1000000)->Arg(6000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    zrm::bench::RowReporter reporter;
    if (!zrm::bench::runBenchmarks(argc, argv, reporter))
        return 1;
    zrm::bench::printRow(
        "appending one row to a shown list holding 1 M / 6 M rows",
        zrm::bench::fixed(reporter.cpuMilliseconds("appendRow/1000000"), 4) + " / " +
            zrm::bench::fixed(reporter.cpuMilliseconds("appendRow/6000000"), 4) + " ms",
        "< 0.1 ms, independent of rows");
    return 0;
}
