#include "meter/encoder.h"
#include "meter/framer.h"
#include "meter/packet.h"

#include "fuzz/fuzzcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

// Feeds arbitrary bytes from the line through the framer and the decoder the
// way the acquisition run does, and checks what the rest of the program relies
// on: digit codes and point positions stay in their sets, readings are finite,
// a rejected packet changes nothing but PacketBytes, and a decoded display
// encodes back to the same display.

using namespace zrm;

namespace {

bool validPoint(std::uint8_t pos) {
    return pos <= 2 || pos == kNoPoint;
}

bool validDigit(std::uint8_t code) {
    return code <= kDigitL || code == kDigitBlank || code == kNoDigit;
}

// What the display shows as a number, read the way the decoder reads it.
double shownMagnitude(const CurrentReading& r) {
    DisplayImage image;
    image.digits = r.Digits;
    image.decimalPos = r.DecimalPos;
    return decodePacket(encodePacket(image)).Reading;
}

void checkDigitsFor(double value) {
    CurrentReading r;
    r.LcdFlags = lcdFlag(LcdBit::Minus);
    r.Reading = 7.0;
    SetDigitsFromValue(r, value);
    FUZZ_CHECK(validPoint(r.DecimalPos));
    for (std::uint8_t d : r.Digits)
        FUZZ_CHECK(d <= 9 || d == kDigitL || d == kDigitBlank);
    FUZZ_CHECK(r.LcdFlags == lcdFlag(LcdBit::Minus) && r.Reading == 7.0);

    const bool overload =
        std::any_of(r.Digits.begin(), r.Digits.end(), [](std::uint8_t d) { return d >= 10; });
    if (overload) {
        FUZZ_CHECK((r.Digits == std::array<std::uint8_t, 4>{kDigitBlank, 0, kDigitL, kDigitBlank}));
        FUZZ_CHECK(!(std::fabs(value) < 9999.49));
        return;
    }
    // A shown value is |value| rounded to the last digit on display.
    const double unit = r.DecimalPos == kNoPoint ? 1.0 : std::pow(10.0, -(r.DecimalPos + 1));
    FUZZ_CHECK(std::fabs(shownMagnitude(r) - std::fabs(value)) <= (0.5 + 1e-4) * unit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte decides how the line splits the rest into reads.
    const std::size_t step = 1 + data[0] % 29;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    PacketFramer framer;
    CurrentReading reading;
    std::size_t framed = 0; // stream offset of the next byte the framer should hand out
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t chunk = std::min(step + at % 7, stream.size() - at);
        framer.append(stream.subspan(at, chunk));
        at += chunk;
        FUZZ_CHECK(framer.buffered() == at - framed);

        while (const auto packet = framer.next()) {
            FUZZ_CHECK(std::equal(packet->begin(), packet->end(), stream.begin() + framed));
            framed += packet->size();

            const CurrentReading before = reading;
            if (!acceptPacket(reading, *packet)) {
                FUZZ_CHECK(reading.PacketBytes == *packet);
                FUZZ_CHECK(reading.LcdFlags == before.LcdFlags);
                FUZZ_CHECK(reading.DecimalPos == before.DecimalPos);
                FUZZ_CHECK(reading.Digits == before.Digits);
                FUZZ_CHECK(std::memcmp(&reading.Reading, &before.Reading, sizeof(double)) == 0);
                framer.discard();
                framed = at;
                break;
            }
            FUZZ_CHECK(reading.PacketBytes == *packet);
            FUZZ_CHECK((reading.LcdFlags & ~0x1FFFFF) == 0);
            FUZZ_CHECK(validPoint(reading.DecimalPos));
            for (std::uint8_t d : reading.Digits)
                FUZZ_CHECK(validDigit(d) && d != kDigitBlank);
            FUZZ_CHECK(std::isfinite(reading.Reading));
            FUZZ_CHECK(reading.Reading == kOverloadReading || std::fabs(reading.Reading) <= 9999);

            DisplayImage image;
            image.digits = reading.Digits;
            image.decimalPos = reading.DecimalPos;
            image.flags = reading.LcdFlags;
            const DecodedPacket again = decodePacket(encodePacket(image));
            FUZZ_CHECK(again.LcdFlags == reading.LcdFlags);
            FUZZ_CHECK(again.DecimalPos == reading.DecimalPos);
            FUZZ_CHECK(again.Digits == reading.Digits);
            FUZZ_CHECK(again.Reading == reading.Reading);

            checkDigitsFor(reading.Reading);
            // Any bit pattern as a value, NaN, infinities and subnormals included.
            double raw;
            std::memcpy(&raw, packet->data(), sizeof raw);
            checkDigitsFor(raw);
            // Decimal values like the unit and temperature steps produce, where
            // rounding to four digits carries or sits on a half.
            std::uint32_t mantissa;
            std::memcpy(&mantissa, packet->data() + 8, sizeof mantissa);
            const double sign = (*packet)[12] & 0x80 ? -1.0 : 1.0;
            checkDigitsFor(sign * (mantissa % 100000) / std::pow(10.0, (*packet)[12] % 6));
        }
    }
    return 0;
}
