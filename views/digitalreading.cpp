#include "views/digitalreading.h"

namespace zrm {

namespace {

// The symbol of lblFlag(0) to lblFlag(16), in label order.
constexpr std::array<Symbol, 17> kLabelSymbols{
    Symbol::Hertz,  Symbol::Volt,    Symbol::Ampere, Symbol::Hold, Symbol::Ohm,  Symbol::Farad,
    Symbol::Mega,   Symbol::Percent, Symbol::Milli,  Symbol::Kilo, Symbol::Nano, Symbol::Micro,
    Symbol::Remote, Symbol::Auto,    Symbol::Dc,     Symbol::Ac,   Symbol::Minus};

// Lit, these name a unit or a prefix; with none of them lit the display shows
// a bare number of degrees.
constexpr std::uint32_t kUnitAndPrefixSymbols =
    symbolBit(Symbol::Hertz) | symbolBit(Symbol::Volt) | symbolBit(Symbol::Ampere) |
    symbolBit(Symbol::Ohm) | symbolBit(Symbol::Farad) | symbolBit(Symbol::Percent) |
    symbolBit(Symbol::Mega) | symbolBit(Symbol::Kilo) | symbolBit(Symbol::Milli) |
    symbolBit(Symbol::Micro) | symbolBit(Symbol::Nano);

} // namespace

Symbol symbolOfLabel(int index) {
    return kLabelSymbols.at(static_cast<std::size_t>(index));
}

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
    const bool temperature = (m.symbols & kUnitAndPrefixSymbols) == 0;
    image.lblFlag[17] = temperature;
    image.picQuan = temperature;

    // lblDot(0) follows the third digit: the point after `point` digits of
    // the four.
    if (m.point >= 1 && m.point <= 3)
        image.lblDot[static_cast<std::size_t>(3 - m.point)] = true;

    for (std::size_t i = 0; i < image.lblData.size(); ++i)
        image.lblData[i] = i < m.digitCount ? digitCaption(m.digits[i]) : std::string();
    return image;
}

DigitalImage designedDigitalImage(const std::string& temperatureLetter) {
    DigitalImage image;
    image.lblFlag.fill(true);
    image.temperatureLetter = temperatureLetter;
    image.picBatt = image.picDiode = image.picTri = image.picSpeaker = image.picQuan = true;
    image.lblDot.fill(true);
    image.lblData.fill("8");
    return image;
}

} // namespace zrm
