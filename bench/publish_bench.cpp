// How many samples one publisher hands to a local Mosquitto broker per second,
// acknowledged (QoS 1) and delivered to one subscriber, as a lab's time-series
// collector would take them. Each iteration queues a burst and waits until
// the broker has acknowledged all of it.
#include "publish/publisher.h"

#include "tests/mqttbroker.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kBurst = 20000;

// A message as the recorder publishes it.
std::string payload(int number) {
    return R"({"time":"2026-12-13T01:30:00.250+01:00","elapsed_s":12.25,"number":)" +
           std::to_string(number) +
           R"(,"value":230.5,"unit":"mV","base_value":0.2305,"base_unit":"V","ac":false,)"
           R"("overload":false,"device":"bench3:ttyUSB0"})";
}

void BM_PublishToLocalBroker(benchmark::State& bench) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "zrm-publish-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    zrm::test::TestBroker broker(folder);
    broker.start();
    zrm::test::TestSubscriber subscriber(broker.port(), "bench/meter");
    std::string error;
    zrm::Publisher publisher({*zrm::parseBrokerUrl(broker.url("bench/meter"), error), {}});
    publisher.start({R"({"status":"online"})", R"({"status":"offline"})"});
    bool drained = false;
    QObject::connect(&publisher, &zrm::Publisher::drained, [&] { drained = true; });

    int number = 0;
    for (auto _ : bench) {
        for (int i = 0; i < kBurst; ++i)
            publisher.publish(payload(++number));
        drained = false;
        publisher.notifyWhenDrained();
        while (!drained)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations()) * kBurst);
    zrm::test::waitFor([&] { return subscriber.count() >= static_cast<std::size_t>(number); });
    bench.counters["delivered"] = static_cast<double>(subscriber.count());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PublishToLocalBroker)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
