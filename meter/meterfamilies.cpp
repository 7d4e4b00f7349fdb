/*
 * Keeps the protocol families in a static array, so the span handed out stays valid, and finds one
 * by exact, case-sensitive name.
 */
#include "meter/meterprotocol.h"

#include <array>

namespace zrm {

std::span<const MeterProtocol* const> meterFamilies() {
    static const std::array<const MeterProtocol*, 1> families{&lcdPacketProtocol()};
    return families;
}

const MeterProtocol* findMeterFamily(std::string_view name) {
    for (const MeterProtocol* family : meterFamilies())
        if (family->name() == name)
            return family;
    return nullptr;
}

} // namespace zrm
