// The trend graph with 1 M and 10 M samples on screen (the whole recording
// fitted into the window), on the offscreen platform:
// - a whole repaint, as a new size, zoom, pan, limits or colours need it
//   (goal: < 5 ms at 1 M, < 10 ms at 10 M samples);
// - a recorded sample added to the kept picture;
// - the frame computed for a packet;
// - the frame and the picture started again for a reading of another unit or
//   sign, which a meter's range changes bring several times a second.
#include "base/quantity.h"
#include "meter/meterstate.h"
#include "views/graphwindow.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<zrm::MeterState> bufferedState(zrm::AppContext& context, std::int32_t samples) {
    auto state = std::make_unique<zrm::MeterState>(zrm::MeterState{context});
    state->context.settings.BufferSize = samples + 1;
    state->context.settings.of(zrm::Quantity::Voltage).LimitLow = -5;
    state->context.settings.of(zrm::Quantity::Voltage).LimitHigh = 5;
    state->reading.UnitText.assign(1, 'V');
    state->reading.ActiveLimitLow = -5;
    state->reading.ActiveLimitHigh = 5;
    state->graph.GraphXZoom = 10;
    state->graph.GraphYZoom = 10;
    state->samples.SampleValues.resize(static_cast<std::size_t>(samples) + 2);
    for (std::int32_t i = 1; i <= samples + 1; ++i)
        state->samples.SampleValues[static_cast<std::size_t>(i)] =
            4.5 * std::sin(i * 0.0005) + 0.3 * std::sin(i * 0.37) + (i % 9973 == 0 ? 2 : 0);
    state->samples.FileRecordCount = samples;
    return state;
}

struct ShownGraph {
    explicit ShownGraph(std::int32_t samples)
        : state(bufferedState(context, samples)), window(*state, nullptr) {
        window.show();
        window.refresh();
        window.fitAll();
        image = QImage(window.picture()->size(), QImage::Format_RGB32);
        window.picture()->render(&image);
    }
    zrm::AppContext context;
    std::unique_ptr<zrm::MeterState> state;
    zrm::GraphWindow window;
    QImage image;
};

void graphRepaint(benchmark::State& bench) {
    ShownGraph graph(static_cast<std::int32_t>(bench.range(0)));
    for (auto _ : bench) {
        graph.window.setColors(Qt::black, Qt::yellow); // the kept picture is gone
        graph.window.picture()->render(&graph.image);
    }
}
BENCHMARK(graphRepaint)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void graphAddSample(benchmark::State& bench) {
    ShownGraph graph(static_cast<std::int32_t>(bench.range(0)));
    zrm::MeterState& state = *graph.state;
    const std::int32_t n = state.samples.FileRecordCount + 1;
    state.reading.LastValue = state.samples.SampleValues[static_cast<std::size_t>(n)];
    for (auto _ : bench) {
        // The same sample again and again: the cost of one segment.
        state.samples.FileRecordCount = n;
        graph.window.PlotGraphPoint(n);
        state.samples.FileRecordCount = n - 1;
    }
}
BENCHMARK(graphAddSample)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void graphFrameForPacket(benchmark::State& bench) {
    ShownGraph graph(static_cast<std::int32_t>(bench.range(0)));
    for (auto _ : bench)
        graph.window.DrawGraphFrame();
}
BENCHMARK(graphFrameForPacket)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void graphNewScale(benchmark::State& bench) {
    ShownGraph graph(static_cast<std::int32_t>(bench.range(0)));
    for (auto _ : bench)
        graph.window.showNewScale();
}
BENCHMARK(graphNewScale)->Arg(1000000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
