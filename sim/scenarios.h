#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zrm {

// Scripted meter behaviour for the simulator and the sample streams: what the
// meter sends while its switch goes through its functions.
struct ScenarioInfo {
    std::string_view name;
    std::string_view description;
};

// Every scenario; the first, "tour", goes through all functions.
std::span<const ScenarioInfo> scenarios();
bool isScenario(std::string_view name);

// The bytes the meter sends at step `index` of the scenario: one packet, or for
// "garbled" at times an implausible packet or stray bytes that break the
// framing. Scenarios repeat forever.
std::vector<std::uint8_t> scenarioStep(std::string_view name, std::size_t index);

// Steps in one full cycle of the scenario.
std::size_t scenarioLength(std::string_view name);

} // namespace zrm
