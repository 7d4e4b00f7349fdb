/*
 * Translates the meter's LCD packets into the program's general readings, and readings back into
 * LCD flags and point positions. LcdPacketProtocol holds no state of its own: makeFramer gives out
 * a new framer at each call to cut up a stream, and decode takes one finished frame. A frame
 * passes the length check, then validation in decodeLcdPacket, and only then reaches
 * readingOfPacket, which fills in symbols, digits, unit and quantity.
 */
#include "meter/lcdpacketprotocol.h"

#include "meter/framer.h"

#include <array>
#include <utility>

namespace zrm {

namespace {

// The symbol of every LcdBit, in bit order.
constexpr std::array<Symbol, 21> kSymbolOfBit{
    Symbol::LowBattery, Symbol::Hertz,  Symbol::Volt,  Symbol::Ampere,     Symbol::Hold,
    Symbol::Relative,   Symbol::Ohm,    Symbol::Farad, Symbol::Continuity, Symbol::Mega,
    Symbol::Percent,    Symbol::Milli,  Symbol::Diode, Symbol::Kilo,       Symbol::Nano,
    Symbol::Micro,      Symbol::Remote, Symbol::Auto,  Symbol::Dc,         Symbol::Ac,
    Symbol::Minus};

struct LitUnit {
    Symbol symbol;
    const char* text;
    Quantity quantity;
};
// The order matters when several units are lit: their texts are joined in this order and the last
// one sets the quantity. Hertz with Volt gives "HzV" and Voltage.
constexpr std::array<LitUnit, 5> kUnitsInOrder{{
    {Symbol::Hertz, "Hz", Quantity::Frequency},
    {Symbol::Volt, "V", Quantity::Voltage},
    {Symbol::Ampere, "A", Quantity::Current},
    {Symbol::Ohm, "ohm", Quantity::Resistance},
    {Symbol::Farad, "F", Quantity::Capacitance},
}};

class LcdPacketFramer : public Framer {
  public:
    void append(std::span<const std::uint8_t> bytes) override { m_framer.append(bytes); }
    std::optional<std::span<const std::uint8_t>> next() override {
        const auto packet = m_framer.next();
        if (!packet)
            return std::nullopt;
        // The returned span points into this member, so a frame must be used or copied before next
        // is called again, and it must not outlive the framer.
        m_frame = *packet;
        return std::span<const std::uint8_t>(m_frame);
    }
    // Nothing marks where a packet starts: after a rejected one, framing
    // starts afresh with bytes that arrive later.
    bool discard() override {
        m_framer.discard();
        return true;
    }
    std::size_t buffered() const override { return m_framer.buffered(); }

  private:
    PacketFramer m_framer;
    Packet m_frame{};
};

class LcdPacketProtocol : public MeterProtocol {
  public:
    std::string_view name() const override { return "lcd14"; }
    LineSettings lineSettings() const override { return {}; }
    std::unique_ptr<Framer> makeFramer() const override {
        return std::make_unique<LcdPacketFramer>();
    }
    std::optional<MeterReading> decode(std::span<const std::uint8_t> frame) const override {
        // A span may have any length; without this test the copy below could run past the end of
        // the packet or leave part of it unset.
        if (frame.size() != std::tuple_size_v<Packet>)
            return std::nullopt;
        Packet packet;
        std::copy(frame.begin(), frame.end(), packet.begin());
        return decodeLcdPacket(packet);
    }
};

} // namespace

const MeterProtocol& lcdPacketProtocol() {
    static const LcdPacketProtocol protocol;
    return protocol;
}

std::optional<MeterReading> decodeLcdPacket(const Packet& packet) {
    if (validatePacket(packet) != PacketFault::None)
        return std::nullopt;
    return readingOfPacket(decodePacket(packet));
}

MeterReading readingOfPacket(const DecodedPacket& decoded) {
    MeterReading r;
    // The table index is the bit number: bit 1 sets Hertz and bit 20 Minus. Moving an entry would
    // change the meaning of packets here and of the flags made in lcdFlagsOf.
    for (std::size_t bit = 0; bit < kSymbolOfBit.size(); ++bit)
        if (hasFlag(decoded.LcdFlags, static_cast<int>(bit)))
            r.symbols |= symbolBit(kSymbolOfBit[bit]);
    r.value = decoded.Reading;
    r.digitCount = 4;
    std::copy(decoded.Digits.begin(), decoded.Digits.end(), r.digits.begin());
    // The two positions count from opposite ends of the four digits, so DecimalPos 1 becomes point
    // 2 and DecimalPos 3 becomes point 0.
    r.point = decoded.DecimalPos == kNoPoint ? kNoPoint
                                             : static_cast<std::uint8_t>(3 - decoded.DecimalPos);
    // One digit code from kDigitL upwards, in any place, is enough to mark the whole reading as an
    // overload.
    for (std::uint8_t d : decoded.Digits)
        r.overload = r.overload || d >= kDigitL;
    r.ac = r.lit(Symbol::Ac);
    r.dc = r.lit(Symbol::Dc);

    // The unit is left empty on purpose: AcquireReading looks for a temperature without a unit and
    // then applies the one from the settings.
    if ((r.symbols & kUnitAndPrefixSymbols) == 0) {
        r.quantity = Quantity::Temperature;
        return r;
    }
    // Percent wins over the other units: with Hertz lit as well, the unit is still "%" alone, and
    // no prefix is set.
    if (r.lit(Symbol::Percent)) {
        r.unit = "%";
        r.quantity = Quantity::Duty;
        return r;
    }
    r.prefix = prefixOfSymbols(r.symbols);
    for (const LitUnit& u : kUnitsInOrder)
        if (r.lit(u.symbol)) {
            r.unit += u.text;
            r.quantity = u.quantity;
        }
    return r;
}

// Undoes the symbol loop of readingOfPacket. Symbols that are not in the table have no bit and are
// left out.
std::int32_t lcdFlagsOf(const MeterReading& reading) {
    std::int32_t flags = 0;
    for (std::size_t bit = 0; bit < kSymbolOfBit.size(); ++bit)
        if (reading.lit(kSymbolOfBit[bit]))
            flags |= lcdFlag(static_cast<int>(bit));
    return flags;
}

std::uint8_t decimalPosOf(const MeterReading& reading) {
    // A point outside the digits would make the subtraction negative and wrap in the cast. Inside
    // them, four digits with point 2 give 4 - 1 - 2 = 1, the DecimalPos it came from.
    if (reading.point == kNoPoint || reading.point >= reading.digitCount)
        return kNoPoint;
    return static_cast<std::uint8_t>(reading.digitCount - 1 - reading.point);
}

} // namespace zrm
