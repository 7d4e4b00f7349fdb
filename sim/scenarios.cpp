/*
 * Computes the bytes of any step of a named scenario from its name and index alone, with no state
 * between calls. A table ties each name to a row of phases; scenarioStep picks the phase from the
 * index, moves its base value along a sine and sends the result through displayForValue and
 * encodePacket. The "garbled" scenario uses the tour's phases and spoils some of the steps
 * afterwards. Names missing from the table play the first entry, so callers who must tell the
 * difference ask isScenario.
 */
#include "sim/scenarios.h"

#include "meter/packet.h"
#include "sim/encoder.h"

#include <cmath>

namespace zrm {

namespace {

using namespace LcdBit;

// Adds the Rs232 bit to every phase, so even an empty list, as for the temperatures, gives a
// non-zero flag word.
constexpr std::int32_t f(std::initializer_list<int> bits) {
    std::int32_t flags = lcdFlag(Rs232);
    for (int b : bits)
        flags |= lcdFlag(b);
    return flags;
}

// A stretch of readings around `base`, wandering by up to `swing`.
struct Phase {
    // The number as displayed, in the unit the flags name: 4.701 with Kilo and Ohm is 4.701
    // kilohms, not ohms.
    double base;
    double swing;
    // Leave Minus out: displayForValue drops it and takes the sign from the computed value.
    std::int32_t flags;
};

// Three seconds per function at the meter's four packets a second.
constexpr std::size_t kStepsPerPhase = 12;
// Used with a swing of 0, so the value stays out of range for the whole phase.
constexpr double kOverload = 1e9; // any value too large for four digits

// The second phase runs from -0.7 to 1.7, which makes the sign change within a single phase.
const Phase kVolts[] = {
    {12.34, 0.05, f({Auto, Dc, Volt})},
    {0.5, 1.2, f({Auto, Dc, Volt})},
    {-5.678, 0.01, f({Auto, Dc, Volt})},
    {230.5, 1.5, f({Auto, Ac, Volt})},
};
const Phase kMillivolts[] = {{123.4, 2.5, f({Auto, Dc, Milli, Volt})},
                             {-45.6, 1.0, f({Auto, Dc, Milli, Volt})}};
const Phase kCurrent[] = {{345.6, 3.0, f({Auto, Dc, Micro, Ampere})},
                          {12.34, 0.2, f({Auto, Dc, Milli, Ampere})},
                          {1.234, 0.01, f({Dc, Ampere})},
                          {0.456, 0.01, f({Ac, Ampere})}};
const Phase kResistance[] = {{123.4, 0.3, f({Auto, Ohm})},
                             {4.701, 0.004, f({Auto, Kilo, Ohm})},
                             {270.0, 1.0, f({Auto, Kilo, Ohm})},
                             {1.002, 0.003, f({Auto, Mega, Ohm})}};
const Phase kCapacitance[] = {{22.05, 0.05, f({Auto, Nano, Farad})},
                              {4.700, 0.02, f({Auto, Micro, Farad})}};
const Phase kFrequency[] = {{50.00, 0.05, f({Auto, Hertz})},
                            {1.000, 0.002, f({Auto, Kilo, Hertz})},
                            {1.234, 0.003, f({Auto, Mega, Hertz})}};
const Phase kDuty[] = {{50.0, 2.0, f({Percent})}};
const Phase kTemperature[] = {{23.5, 0.4, f({})}, {-12.0, 0.5, f({})}};
const Phase kOverloadPhases[] = {{kOverload, 0, f({Auto, Mega, Ohm})},
                                 {kOverload, 0, f({Auto, Dc, Volt})}};
// No swing, so the digits stand still as on a held display.
const Phase kHold[] = {{12.34, 0, f({Auto, Dc, Volt, Hold})}};
const Phase kLowBattery[] = {{9.000, 0.02, f({Auto, Dc, Volt, LowBattery})}};
const Phase kDiodeAndBeeper[] = {{0.612, 0.002, f({Dc, Volt, Diode})},
                                 {12.3, 0.5, f({Ohm, Beeper})}};

// The tour: every function once, in the order of the meter's switch.
const Phase kTour[] = {
    kVolts[0],          kVolts[2],          kVolts[3],       kMillivolts[0],  kCurrent[0],
    kCurrent[1],        kCurrent[2],        kResistance[0],  kResistance[1],  kResistance[3],
    kDiodeAndBeeper[0], kDiodeAndBeeper[1], kCapacitance[0], kCapacitance[1], kFrequency[0],
    kFrequency[1],      kFrequency[2],      kDuty[0],        kTemperature[0], kHold[0],
    kLowBattery[0],     kOverloadPhases[0],
};

// The span only refers to one of the arrays above, which last as long as the program.
struct Entry {
    ScenarioInfo info;
    std::span<const Phase> phases;
};

// "tour" has to stay first, since entryFor falls back to it. Each entry needs at least one phase,
// because scenarioStep divides by the scenario's length.
const Entry kScenarios[] = {
    {{"tour", "every function of the meter in turn"}, kTour},
    {{"volts", "DC and AC volts, crossing zero"}, kVolts},
    {{"millivolts", "DC millivolts of both signs"}, kMillivolts},
    {{"current", "microamperes, milliamperes and amperes, DC and AC"}, kCurrent},
    {{"resistance", "ohms, kilohms and megohms"}, kResistance},
    {{"capacitance", "nanofarads and microfarads"}, kCapacitance},
    {{"frequency", "hertz, kilohertz and megahertz"}, kFrequency},
    {{"duty", "duty cycle in per cent"}, kDuty},
    {{"temperature", "a bare number of degrees, above and below zero"}, kTemperature},
    {{"overload", "the overload display 0L"}, kOverloadPhases},
    {{"hold", "a held reading"}, kHold},
    {{"lowbattery", "the low battery sign"}, kLowBattery},
    {{"garbled", "the tour with implausible packets and stray bytes mixed in"}, kTour},
};

constexpr std::string_view kGarbled = "garbled";

const Entry& entryFor(std::string_view name) {
    for (const auto& entry : kScenarios)
        if (entry.info.name == name)
            return entry;
    return kScenarios[0];
}

// A vector and not a Packet, as a garbled step can be longer than one packet.
std::vector<std::uint8_t> packetBytes(const Packet& packet) {
    return {packet.begin(), packet.end()};
}

} // namespace

std::span<const ScenarioInfo> scenarios() {
    // The infos sit inside larger entries, while a span needs them side by side; they are copied
    // once, on the first call, and the span stays valid from then on.
    static const std::vector<ScenarioInfo> infos = [] {
        std::vector<ScenarioInfo> list;
        for (const auto& entry : kScenarios)
            list.push_back(entry.info);
        return list;
    }();
    return infos;
}

bool isScenario(std::string_view name) {
    for (const auto& entry : kScenarios)
        if (entry.info.name == name)
            return true;
    return false;
}

std::size_t scenarioLength(std::string_view name) {
    // The 4 phases of "volts" make 48 steps, the 22 of the tour 264.
    return entryFor(name).phases.size() * kStepsPerPhase;
}

std::vector<std::uint8_t> scenarioStep(std::string_view name, std::size_t index) {
    const Entry& entry = entryFor(name);
    // Only the choice of phase wraps. For "volts", index 50 becomes step 2 and so phase 0 again,
    // but the sine below takes the unwrapped index: index 2 shows about 12.39 and index 50 about
    // 12.38.
    const std::size_t step = index % scenarioLength(name);
    const Phase& phase = entry.phases[step / kStepsPerPhase];
    const double value = phase.base + phase.swing * std::sin(static_cast<double>(index) * 0.9);
    std::vector<std::uint8_t> bytes =
        packetBytes(encodePacket(displayForValue(value, phase.flags)));

    // Both tests use the unwrapped index, so the spoilt steps fall elsewhere in the tour on the
    // next round. Steps 3, 8 and 13 are implausible, 5, 12 and 19 carry stray bytes and are 19
    // bytes long instead of 14. Where both tests hold, as at 33, the first wins.
    if (name == kGarbled) {
        if (index % 5 == 3) // volts and amperes at once: no meter shows that
            bytes = packetBytes(encodePacket(
                displayForValue(value, phase.flags | lcdFlag(Volt) | lcdFlag(Ampere))));
        else if (index % 7 == 5) // a line glitch: stray bytes ahead of the packet
            bytes.insert(bytes.begin(), {0x00, 0xFF, 0x3A, 0x17, 0x5C});
    }
    return bytes;
}

} // namespace zrm
