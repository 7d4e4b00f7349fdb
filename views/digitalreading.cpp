/*
 * Turns a decoded meter reading into the image the display shows: which labels, symbols and points
 * are lit, and a caption for each digit. One table ties label numbers to symbols and serves both
 * the lookup and the conversion, so its order must match the labels. A second builder makes the
 * image with everything lit, used before a reading exists.
 */
#include "views/digitalreading.h"

#include <algorithm>

namespace zrm {

namespace {

// The symbol of lblFlag(0) to lblFlag(16), in label order.
constexpr std::array<Symbol, 17> kLabelSymbols{
    Symbol::Hertz,  Symbol::Volt,    Symbol::Ampere, Symbol::Hold, Symbol::Ohm,  Symbol::Farad,
    Symbol::Mega,   Symbol::Percent, Symbol::Milli,  Symbol::Kilo, Symbol::Nano, Symbol::Micro,
    Symbol::Remote, Symbol::Auto,    Symbol::Dc,     Symbol::Ac,   Symbol::Minus};

} // namespace

// A negative index becomes a huge unsigned one, so like 17 and above it throws instead of reading
// past the table.
Symbol symbolOfLabel(int index) {
    return kLabelSymbols.at(static_cast<std::size_t>(index));
}

// Codes above 10 give an empty caption, which the display draws as a blank digit.
std::string digitCaption(std::uint8_t code) {
    if (code <= 9)
        return std::string(1, static_cast<char>('0' + code));
    if (code == 10)
        return "L";
    return {};
}

DigitalImage digitalReadingImage(const CurrentReading& reading) {
    DigitalImage image;
    const MeterReading& m = reading.meter;
    for (std::size_t i = 0; i < kLabelSymbols.size(); ++i)
        image.lblFlag[i] = m.lit(kLabelSymbols[i]);
    image.picBatt = m.lit(Symbol::LowBattery);
    image.picTri = m.lit(Symbol::Relative);
    image.picSpeaker = m.lit(Symbol::Continuity);
    image.picDiode = m.lit(Symbol::Diode);

    image.temperatureLetter = reading.TempUnitLetter;
    // Temperature has no unit symbol of its own here: it is inferred when no unit or prefix symbol
    // is lit, and then the letter and the degree ring appear together.
    const bool temperature = (m.symbols & kUnitAndPrefixSymbols) == 0;
    image.lblFlag[17] = temperature;
    image.picQuan = temperature;

    // A reading without digits of its own (none decoded yet) keeps the four.
    image.digitCount = m.digitCount > 0 ? m.digitCount : 4;
    // The point counts digits from the left, lblDot from the right: with four digits, point 1 sets
    // index 2 and point 3 sets index 0. A point of 0, or one at or past the digit count, lights
    // nothing.
    if (m.point >= 1 && m.point < image.digitCount)
        image.lblDot[image.digitCount - 1 - m.point] = true;
    for (std::size_t i = 0; i < m.digitCount; ++i)
        image.lblData[i] = digitCaption(m.digits[i]);
    return image;
}

DigitalImage designedDigitalImage(const std::string& temperatureLetter) {
    DigitalImage image;
    image.lblFlag.fill(true);
    image.temperatureLetter = temperatureLetter;
    image.picBatt = image.picDiode = image.picTri = image.picSpeaker = image.picQuan = true;
    std::fill_n(image.lblDot.begin(), image.digitCount - 1, true);
    // An "8" uses all seven segments.
    std::fill_n(image.lblData.begin(), image.digitCount, "8");
    return image;
}

} // namespace zrm
