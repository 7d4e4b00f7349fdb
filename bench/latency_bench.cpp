// From the last byte of a packet on the tty to the repainted window: a packet
// is written to a pseudo-terminal that the program's run reads, and the clock
// stops when the digital display shows the new digits and the window has
// repainted.
#include "app/mainwindow.h"
#include "base/startup.h"
#include "files/branding.h"
#include "meter/meterstate.h"
#include "run/metersession.h"
#include "sim/encoder.h"
#include "sim/pseudoterminal.h"
#include "views/digitaldisplayview.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

void BM_PacketToDisplay(benchmark::State& bench) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "zrm-latency-bench";
    std::filesystem::create_directories(home);
    zrm::writeBrandingFile(home / "ZRM.inf", "Bench", "bench.example");
    auto pty = zrm::PseudoTerminal::open();
    auto context = std::make_unique<zrm::AppContext>();
    zrm::initialiseContext(*context, home.string());
    zrm::MeterSession session(*context, zrm::kFirstMeterName);
    const zrm::MeterState* state = &session.state();
    zrm::MainWindow window(session);
    window.load();
    window.show();
    window.setContinueTicked(true);
    window.setPortOverride(QString::fromStdString(pty->slavePath()));
    window.run().begin();
    // The first packet starts the recording; the passes that show readings follow.
    zrm::writeAll(pty->masterFd(), zrm::encodePacket(zrm::displayForValue(0, 0)));
    while (window.run().phase() != zrm::AcquisitionRun::Phase::Running)
        QApplication::processEvents(QEventLoop::AllEvents, 1);

    int value = 0;
    for (auto _ : bench) {
        value = (value + 1) % 1000;
        const zrm::Packet packet =
            zrm::encodePacket(zrm::displayForValue(value, zrm::lcdFlag(zrm::LcdBit::Volt)));
        QElapsedTimer timer;
        timer.start();
        zrm::writeAll(pty->masterFd(), packet);
        const auto expected = zrm::displayForValue(value, 0).digits;
        while (window.digitalView()->image().lblData[3] != zrm::digitCaption(expected[3]) ||
               state->reading.meter.value != value)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        window.repaint();
        bench.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    window.run().stop();
    std::filesystem::remove_all(home);
}

BENCHMARK(BM_PacketToDisplay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
