#include "views/digitalreading.h"

namespace zrm {

namespace {

// Bit of LcdFlags for lblFlag(0) to lblFlag(16), in label order.
constexpr std::array<int, 17> kLabelBits{1,  2,  3,  4,  6,  7,  9,  10, 11,
                                         13, 14, 15, 16, 17, 18, 19, 20};
constexpr int kBattBit = 0;
constexpr int kTriBit = 5;
constexpr int kSpeakerBit = 8;
constexpr int kDiodeBit = 12;

bool bitSet(std::int32_t flags, int bit) {
    return (static_cast<std::uint32_t>(flags) >> bit & 1u) != 0;
}

} // namespace

int flagBitOfLabel(int index) {
    return kLabelBits.at(static_cast<std::size_t>(index));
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
    const std::int32_t flags = reading.LcdFlags;
    for (std::size_t i = 0; i < kLabelBits.size(); ++i)
        image.lblFlag[i] = bitSet(flags, kLabelBits[i]);
    image.picBatt = bitSet(flags, kBattBit);
    image.picTri = bitSet(flags, kTriBit);
    image.picSpeaker = bitSet(flags, kSpeakerBit);
    image.picDiode = bitSet(flags, kDiodeBit);

    image.temperatureLetter = reading.TempUnitLetter;
    const bool temperature = (flags & kTemperatureMask) == 0;
    image.lblFlag[17] = temperature;
    image.picQuan = temperature;

    if (reading.DecimalPos <= 2)
        image.lblDot[reading.DecimalPos] = true;

    for (std::size_t i = 0; i < image.lblData.size(); ++i)
        image.lblData[i] = digitCaption(reading.Digits[i]);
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
