/*
 * Writes the bytes of a simulated scenario to out, one step after another and without pacing, or
 * lists the scenarios on request. Bad usage returns 2 and a failed output stream returns 1.
 */
#include "cli/commands.h"
#include "cli/options.h"
#include "sim/scenarios.h"

#include <charconv>
#include <ostream>
#include <stdexcept>

namespace zrm::cli {

int runSample(const Args& args, std::ostream& out, std::ostream& err) {
    std::string scenario = "tour";
    std::string packets;
    try {
        scenario = optionValue(args, "--scenario").value_or(scenario);
        packets = optionValue(args, "--packets").value_or("");
    } catch (const std::invalid_argument& e) {
        err << "zrm-cli sample: " << e.what() << "\n";
        return 2;
    }
    if (scenario == "list") {
        for (const auto& info : scenarios())
            out << info.name << "\t" << info.description << "\n";
        return 0;
    }
    if (!isScenario(scenario)) {
        err << "zrm-cli sample: no scenario \"" << scenario << "\" (try --scenario list)\n";
        return 2;
    }
    std::size_t count = scenarioLength(scenario);
    if (!packets.empty()) {
        // Without --packets the count stays at the scenario's own length. The end pointer is
        // checked too, because "12x" parses as 12 and stops at the x; a minus sign or a number too
        // large for size_t is an error as well.
        const auto result = std::from_chars(packets.data(), packets.data() + packets.size(), count);
        if (result.ec != std::errc{} || result.ptr != packets.data() + packets.size()) {
            err << "zrm-cli sample: --packets needs a whole number\n";
            return 2;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto bytes = scenarioStep(scenario, i);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Flushing before the test brings errors on bytes still in the buffer into the exit status.
    out.flush();
    return out ? 0 : 1;
}

} // namespace zrm::cli
