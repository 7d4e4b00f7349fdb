#include "link/telnetcodec.h"
#include "meter/acquire.h"
#include "meter/lcdpacketprotocol.h"
#include "meter/meterprotocol.h"
#include "meter/meterstate.h"
#include "sim/encoder.h"

#include "fuzz/fuzzcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

// Feeds arbitrary bytes from the line through a meter family's framer and
// decoder the way the acquisition run does; the first byte picks the family
// and how the line splits the rest into reads. Checks what the rest of the
// program relies on: frames come from the stream in order, digit codes and
// points stay in their sets, readings are finite, the units pass takes every
// reading, and a 14-byte display encodes back to the same display. The same
// bytes also go through the Telnet side of an rfc2217:// port, as a serial
// server could send them.

using namespace zrm;

namespace {

bool validDigit(std::uint8_t code) {
    return code <= kDigitL || code == kDigitBlank || code == kNoDigit;
}

bool validPoint(const MeterReading& r) {
    return r.point == kNoPoint || (r.point >= 1 && r.point < r.digitCount);
}

// The value a display shows, read back from its digits and point.
double shownMagnitude(const MeterReading& r) {
    double n = 0;
    for (std::size_t i = 0; i < r.digitCount; ++i)
        n = n * 10 + r.digits[i];
    return r.point == kNoPoint ? n : n / std::pow(10.0, r.digitCount - r.point);
}

void checkDigitsFor(double value, std::uint8_t digits) {
    MeterReading r;
    r.digitCount = digits;
    r.light(Symbol::Minus, true);
    r.value = 7.0;
    setDisplayFromValue(r, value);
    FUZZ_CHECK(validPoint(r));
    for (std::size_t i = 0; i < digits; ++i)
        FUZZ_CHECK(r.digits[i] <= 9 || r.digits[i] == kDigitL || r.digits[i] == kDigitBlank);
    FUZZ_CHECK(r.lit(Symbol::Minus) && r.value == 7.0);

    const bool overload = std::any_of(r.digits.begin(), r.digits.begin() + digits,
                                      [](std::uint8_t d) { return d >= 10; });
    const double limit = std::pow(10.0, digits);
    if (overload) {
        FUZZ_CHECK(r.digits[1] == 0 && r.digits[2] == kDigitL && r.point == kNoPoint);
        FUZZ_CHECK(!(std::fabs(value) < limit - 1 + 0.49));
        return;
    }
    // A shown value is |value| rounded to the last digit on display.
    const double unit = r.point == kNoPoint ? 1.0 : std::pow(10.0, -(digits - r.point));
    FUZZ_CHECK(std::fabs(shownMagnitude(r) - std::fabs(value)) <= (0.5 + 1e-4) * unit);
}

void checkReading(const MeterReading& r) {
    FUZZ_CHECK(r.digitCount >= 1 && r.digitCount <= kMaxDisplayDigits);
    FUZZ_CHECK(validPoint(r));
    for (std::size_t i = 0; i < r.digitCount; ++i)
        FUZZ_CHECK(validDigit(r.digits[i]));
    FUZZ_CHECK(std::isfinite(r.value));
    FUZZ_CHECK(r.overload ? r.value == kOverloadReading : std::fabs(r.value) < kOverloadReading);
    FUZZ_CHECK(r.symbols >> kSymbolCount == 0);
    FUZZ_CHECK(!(r.ac && r.dc));
    FUZZ_CHECK(!r.valueText().empty());
}

// The 14-byte family's display encodes back to the packet's display.
void checkRoundTrip(const MeterReading& r) {
    DisplayImage image;
    std::copy_n(r.digits.begin(), image.digits.size(), image.digits.begin());
    image.decimalPos = decimalPosOf(r);
    image.flags = lcdFlagsOf(r);
    const DecodedPacket again = decodePacket(encodePacket(image));
    FUZZ_CHECK(again.LcdFlags == image.flags);
    FUZZ_CHECK(again.DecimalPos == image.decimalPos);
    FUZZ_CHECK(again.Digits == image.digits);
    FUZZ_CHECK(again.Reading == r.value);
}

// The meter's bytes of a Telnet stream do not depend on how the network
// splits it, never outnumber what came, and are the stream itself where it
// holds no IAC.
void checkTelnet(std::span<const std::uint8_t> stream, std::size_t step) {
    std::vector<std::uint8_t> whole, wholeReplies, pieces, pieceReplies;
    std::vector<telnet::Event> wholeEvents, pieceEvents;
    telnet::Decoder().feed(stream, whole, wholeReplies, wholeEvents);
    telnet::Decoder decoder;
    for (std::size_t at = 0; at < stream.size(); at += step)
        decoder.feed(stream.subspan(at, std::min(step, stream.size() - at)), pieces, pieceReplies,
                     pieceEvents);
    FUZZ_CHECK(whole == pieces && wholeReplies == pieceReplies);
    FUZZ_CHECK(wholeEvents.size() == pieceEvents.size());
    FUZZ_CHECK(whole.size() <= stream.size());
    if (std::find(stream.begin(), stream.end(), telnet::kIac) == stream.end())
        FUZZ_CHECK(std::equal(whole.begin(), whole.end(), stream.begin(), stream.end()));
    telnet::ComPortRequest request;
    for (const telnet::Event& event : wholeEvents)
        (void)telnet::refusalOf(request, event);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto families = meterFamilies();
    const MeterProtocol& protocol = *families[data[0] % families.size()];
    const std::size_t step = 1 + data[0] / families.size() % 29;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);
    checkTelnet(stream, step);

    AppContext context;
    MeterState state{context};
    initialiseMeter(state);
    const auto framer = protocol.makeFramer();
    std::size_t framed = 0; // stream offset after the last frame handed out
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t chunk = std::min(step + at % 7, stream.size() - at);
        framer->append(stream.subspan(at, chunk));
        at += chunk;
        FUZZ_CHECK(framer->buffered() <= at - framed);

        while (const auto frame = framer->next()) {
            // A frame is bytes of the stream after the previous one.
            const auto begin = stream.begin() + static_cast<std::ptrdiff_t>(framed);
            const auto end = stream.begin() + static_cast<std::ptrdiff_t>(at);
            const auto found = std::search(begin, end, frame->begin(), frame->end());
            FUZZ_CHECK(found != end || frame->empty());
            framed = static_cast<std::size_t>(found - stream.begin()) + frame->size();

            const auto reading = protocol.decode(*frame);
            if (!reading) {
                if (framer->discard()) {
                    framed = at;
                    break;
                }
                continue;
            }
            checkReading(*reading);
            if (&protocol == &lcdPacketProtocol())
                checkRoundTrip(*reading);
            AcquireReading(state, *reading);
            FUZZ_CHECK(!std::isnan(state.reading.LastValue));

            checkDigitsFor(reading->value, 4);
            checkDigitsFor(reading->value, 5);
            // Any bit pattern as a value, NaN, infinities and subnormals included.
            if (frame->size() >= 8) {
                double raw;
                std::memcpy(&raw, frame->data(), sizeof raw);
                checkDigitsFor(raw, 4);
            }
            // Decimal values like the unit and temperature steps produce, where
            // rounding carries or sits on a half.
            if (frame->size() >= 13) {
                std::uint32_t mantissa;
                std::memcpy(&mantissa, frame->data() + 8, sizeof mantissa);
                const double sign = (*frame)[12] & 0x80 ? -1.0 : 1.0;
                checkDigitsFor(sign * (mantissa % 1000000) / std::pow(10.0, (*frame)[12] % 7),
                               (*frame)[12] & 1 ? 5 : 4);
            }
        }
    }
    return 0;
}
