#pragma once

#include "meter/linesettings.h"
#include "meter/meterreading.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace zrm {

// Cuts a meter's byte stream into frames. After garbage or half a frame it
// finds the start of the next whole one.
class Framer {
  public:
    virtual ~Framer() = default;
    virtual void append(std::span<const std::uint8_t> bytes) = 0;
    // The next whole frame, valid until the next call; nothing while no whole
    // frame is buffered.
    virtual std::optional<std::span<const std::uint8_t>> next() = 0;
    // After a frame the decoder rejected: drops what the family can no longer
    // trust. True when the bytes still waiting on the line must go too (a
    // family whose frames carry no start mark); false when framing can go on
    // with them.
    virtual bool discard() = 0;
    virtual std::size_t buffered() const = 0;
};

// A family of meters that speak one protocol: how their line is set, how
// their stream is framed and what a frame reads as. A new family is one
// implementation and its entry in the family list.
class MeterProtocol {
  public:
    virtual ~MeterProtocol() = default;
    // The family's key in settings and options ("lcd14").
    virtual std::string_view name() const = 0;
    virtual LineSettings lineSettings() const = 0;
    virtual std::unique_ptr<Framer> makeFramer() const = 0;
    // The reading of a frame; nothing for a frame the meter cannot have sent.
    virtual std::optional<MeterReading> decode(std::span<const std::uint8_t> frame) const = 0;
};

// The family of the meters the program was made for: 14-byte display images.
const MeterProtocol& lcdPacketProtocol();

// Every family the program speaks, the first being the default.
std::span<const MeterProtocol* const> meterFamilies();

// The family of that name; null for none.
const MeterProtocol* findMeterFamily(std::string_view name);

} // namespace zrm
