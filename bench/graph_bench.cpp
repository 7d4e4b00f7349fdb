// A full repaint of the trend graph, frame and buffer, onto an offscreen image.
// The recorder asks for one after every sample, so even a buffer of a million
// samples must repaint in a few milliseconds.
#include "base/state.h"
#include "views/canvas.h"
#include "views/graphframe.h"
#include "views/graphwindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::int32_t kSamples = 1000000;
constexpr double kDotsPerMeterAt96Dpi = 96 / 0.0254;

std::unique_ptr<zrm::State> bufferedState(double xZoom) {
    auto state = std::make_unique<zrm::State>();
    state->settings.BufferSize = kSamples;
    state->settings.LimitLowV = -5;
    state->settings.LimitHighV = 5;
    state->reading.UnitText.assign(1, 'V');
    state->reading.ActiveLimitLow = -5;
    state->reading.ActiveLimitHigh = 5;
    state->graph.GraphXZoom = xZoom;
    state->graph.GraphYZoom = 10;
    state->samples.SampleValues.resize(kSamples + 1);
    for (std::int32_t i = 1; i <= kSamples; ++i)
        state->samples.SampleValues[i] =
            4.5 * std::sin(i * 0.0005) + 0.3 * std::sin(i * 0.37) + (i % 9973 == 0 ? 2 : 0);
    state->samples.FileRecordCount = kSamples;
    return state;
}

QImage pictureImage() {
    QImage image(709, 176, QImage::Format_RGB32);
    image.setDotsPerMeterX(static_cast<int>(kDotsPerMeterAt96Dpi));
    image.setDotsPerMeterY(static_cast<int>(kDotsPerMeterAt96Dpi));
    return image;
}

// xZoom 10 (the default) shows the first thousand samples; 0.01 squeezes all
// of them into the picture, the worst case for the drawing.
void graphRepaint(benchmark::State& bench, double xZoom) {
    auto state = bufferedState(xZoom);
    QImage image = pictureImage();
    const double scale = zrm::Canvas::pixelsPerTwip(image);
    for (auto _ : bench) {
        QPainter painter(&image);
        zrm::Canvas canvas(painter, scale, zrm::kGraphPictureWidth, zrm::kGraphPictureHeight,
                           Qt::black, Qt::yellow);
        canvas.clear();
        benchmark::DoNotOptimize(zrm::paintGraph(canvas, *state, 1, scale));
    }
}
BENCHMARK_CAPTURE(graphRepaint, allSamplesShown, 0.01)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(graphRepaint, defaultZoom, 10.0)->Unit(benchmark::kMillisecond);

// The same through the window's own paint event.
void graphWindowRender(benchmark::State& bench) {
    auto state = bufferedState(0.01);
    zrm::GraphWindow window(*state, nullptr);
    QImage image = pictureImage();
    for (auto _ : bench)
        window.picture()->render(&image);
}
BENCHMARK(graphWindowRender)->Unit(benchmark::kMillisecond);

// The thinned polyline alone, without painting.
void graphPolyline(benchmark::State& bench) {
    auto state = bufferedState(0.01);
    for (auto _ : bench)
        benchmark::DoNotOptimize(zrm::graphPolyline(state->graph, state->samples.SampleValues,
                                                    kSamples, 0.01, 239, zrm::kGraphPictureWidth,
                                                    1 / 15.0));
}
BENCHMARK(graphPolyline)->Unit(benchmark::kMillisecond);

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
