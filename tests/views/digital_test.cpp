/*
 * Checks how a meter reading becomes the picture of a four-digit display. The first tests pass
 * readings built by readingOf to digitalReadingImage and compare the DigitalImage it returns:
 * annunciators, captions, points and temperature letter. The later ones drive a
 * DigitalDisplayView, which goes on looking at the CurrentReading it was constructed with; a test
 * therefore changes that variable and then calls ShowDigitalReading to have it shown. The last
 * three tests compare pixels, and the final one also measures how much of the display was
 * repainted.
 */
#include "tests/meter/lcdreading.h"
#include "views/canvas.h"
#include "views/digitaldisplayview.h"
#include "views/digitalreading.h"

#include "paintspy.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zrm {
namespace {

using Digits = std::array<std::uint8_t, 4>;

// Builds an annunciator word from bit numbers: bits({2, 11}) is 4 + 2048 = 2052. A number given
// twice counts once, and numbers must lie in 0 to 31 for the shift to be defined.
std::int32_t bits(std::initializer_list<int> list) {
    // Unsigned, because bit 31 is used below as well: 1u << 31 is well defined, and the cast at
    // the end turns it into a negative flags word.
    std::uint32_t flags = 0;
    for (int bit : list)
        flags |= 1u << bit;
    return static_cast<std::int32_t>(flags);
}

using Dots = std::array<bool, 3>;
using Captions = std::array<std::string, 4>;

// The points and captions of a display of four digits.
Dots dotsOf(const DigitalImage& image) {
    // A wrong count is reported but does not stop the function, so the entries below are read in
    // either case.
    EXPECT_EQ(image.digitCount, 4u);
    return {image.lblDot[0], image.lblDot[1], image.lblDot[2]};
}
Captions captionsOf(const DigitalImage& image) {
    EXPECT_EQ(image.digitCount, 4u);
    return {image.lblData[0], image.lblData[1], image.lblData[2], image.lblData[3]};
}

// The defaults keep other parts of the display out of a test's way: decimalPos 255 lights no
// point, and the digits 1 to 4 leave no place blank.
CurrentReading readingOf(std::int32_t flags, std::uint8_t decimalPos = 255,
                         Digits digits = {1, 2, 3, 4}, const std::string& letter = "C") {
    CurrentReading r;
    r.meter = test::lcdReading(flags, 0, decimalPos, digits);
    r.TempUnitLetter = letter;
    return r;
}

// The names of the visible annunciator controls, so a failure reads as the
// display would.
std::set<std::string> shownControls(const DigitalImage& image) {
    std::set<std::string> shown;
    // The index becomes part of the name, lblFlag[17] giving "lblFlag(17)", which is how the
    // expected sets spell it. Being a set, the result does not depend on the order of these
    // checks.
    for (std::size_t i = 0; i < image.lblFlag.size(); ++i)
        if (image.lblFlag[i])
            shown.insert("lblFlag(" + std::to_string(i) + ")");
    if (image.picBatt)
        shown.insert("picBatt");
    if (image.picDiode)
        shown.insert("picDiode");
    if (image.picTri)
        shown.insert("picTri");
    if (image.picSpeaker)
        shown.insert("picSpeaker");
    if (image.picQuan)
        shown.insert("picQuan");
    return shown;
}

// What the display shows for flags 0: with no unit or prefix bit set, the reading counts as a
// temperature.
const std::set<std::string> kTemperature{"lblFlag(17)", "picQuan"};

// Takes the set by value, so the caller's own stays unchanged.
std::set<std::string> withTemperature(std::set<std::string> controls) {
    controls.insert(kTemperature.begin(), kTemperature.end());
    return controls;
}

// Lights one bit at a time and compares the exact set, so an extra control fails as well as a
// missing one. The pictures shift the numbering: bit 4 is lblFlag(3), bit 5 is picTri, bit 6 is
// lblFlag(4).
TEST(DigitalReading, EachBitLightsItsOwnControl) {
    // Bit order of the meter's annunciator map; a unit or prefix bit also
    // puts out the temperature indication.
    const std::vector<std::pair<std::string, bool>> map{
        {"picBatt", false},     {"lblFlag(0)", true},   {"lblFlag(1)", true},
        {"lblFlag(2)", true},   {"lblFlag(3)", false},  {"picTri", false},
        {"lblFlag(4)", true},   {"lblFlag(5)", true},   {"picSpeaker", false},
        {"lblFlag(6)", true},   {"lblFlag(7)", true},   {"lblFlag(8)", true},
        {"picDiode", false},    {"lblFlag(9)", true},   {"lblFlag(10)", true},
        {"lblFlag(11)", true},  {"lblFlag(12)", false}, {"lblFlag(13)", false},
        {"lblFlag(14)", false}, {"lblFlag(15)", false}, {"lblFlag(16)", false}};
    for (int bit = 0; bit < static_cast<int>(map.size()); ++bit) {
        const auto& [control, unitOrPrefix] = map[static_cast<std::size_t>(bit)];
        // Bit 11 is expected to light lblFlag(8) alone, while bit 17 lights lblFlag(13) together
        // with the two temperature controls.
        std::set<std::string> expected{control};
        if (!unitOrPrefix)
            expected = withTemperature(expected);
        EXPECT_EQ(shownControls(digitalReadingImage(readingOf(bits({bit})))), expected)
            << "bit " << bit;
    }
}

// Several bits light the union of their controls. The temperature indication stays while none of
// them is a unit or prefix bit, as with 4, 17, 18 and 20. The bits tried from 21 up change
// nothing, not even 31, which makes the word negative.
TEST(DigitalReading, AnnunciatorCombinations) {
    struct Case {
        const char* name;
        std::int32_t flags;
        std::set<std::string> shown;
    };
    const std::vector<Case> cases{
        {"no flags", 0, kTemperature},
        {"hold auto dc minus", bits({4, 17, 18, 20}),
         withTemperature({"lblFlag(3)", "lblFlag(13)", "lblFlag(14)", "lblFlag(16)"})},
        {"millivolt", bits({2, 11}), {"lblFlag(1)", "lblFlag(8)"}},
        {"per cent", bits({10}), {"lblFlag(7)"}},
        {"symbols", bits({0, 5, 8, 12}),
         withTemperature({"picBatt", "picTri", "picSpeaker", "picDiode"})},
        {"bits no annunciator has", bits({21, 25, 30, 31}), kTemperature},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownControls(digitalReadingImage(readingOf(c.flags))), c.shown) << c.name;
}

// The letter comes from the reading's TempUnitLetter. The {} makes the digits four zeros, which
// play no part here.
TEST(DigitalReading, TemperatureLetterFollowsTheOptions) {
    EXPECT_EQ(digitalReadingImage(readingOf(0, 255, {}, "F")).temperatureLetter, "F");
    EXPECT_EQ(digitalReadingImage(readingOf(0, 255, {}, "C")).temperatureLetter, "C");
}

// Codes 0 to 9 show as themselves, 10 as L, and the others tried (11, 12, 13, 100, 255) as a
// blank. Thus {12, 0, 10, 12} reads as the 0L of an overload.
TEST(DigitalReading, DigitCaptions) {
    struct Case {
        Digits codes;
        Captions captions;
    };
    // The code 255 stands once in each of the four places, since a blank must work in any of them.
    const std::vector<Case> cases{
        {{12, 0, 10, 12}, {"", "0", "L", ""}}, {{255, 1, 2, 3}, {"", "1", "2", "3"}},
        {{4, 255, 5, 6}, {"4", "", "5", "6"}}, {{7, 8, 255, 9}, {"7", "8", "", "9"}},
        {{0, 1, 2, 255}, {"0", "1", "2", ""}}, {{10, 10, 10, 10}, {"L", "L", "L", "L"}},
        {{11, 13, 100, 9}, {"", "", "", "9"}},
    };
    // The codes are bytes, which a stream would print as characters; int() makes the failure
    // message show numbers.
    for (const Case& c : cases)
        EXPECT_EQ(captionsOf(digitalReadingImage(readingOf(0, 255, c.codes))), c.captions)
            << int(c.codes[0]) << " " << int(c.codes[1]) << " " << int(c.codes[2]) << " "
            << int(c.codes[3]);
    for (std::uint8_t code = 0; code <= 9; ++code)
        EXPECT_EQ(digitCaption(code), std::string(1, static_cast<char>('0' + code)));
}

// Positions 0 to 2 light the point of that index, so digits 2 3 1 8 with position 1 read 23.18.
// Position 3 has no point to light, and 255 means none.
TEST(DigitalReading, AtMostOnePoint) {
    const std::vector<std::pair<int, Dots>> cases{{0, {true, false, false}},
                                                  {1, {false, true, false}},
                                                  {2, {false, false, true}},
                                                  {3, {false, false, false}},
                                                  {255, {false, false, false}}};
    for (const auto& [pos, dots] : cases)
        EXPECT_EQ(dotsOf(digitalReadingImage(readingOf(0, static_cast<std::uint8_t>(pos)))), dots)
            << "DecimalPos " << pos;
}

// Until the first ShowDigitalReading the view shows its all-lit picture and not the reading it was
// built with.
TEST(DigitalDisplayView, StartsWithEverySegmentLit) {
    CurrentReading reading;
    DigitalDisplayView view(reading);
    const DigitalImage& image = view.image();
    for (bool shown : image.lblFlag)
        EXPECT_TRUE(shown);
    EXPECT_TRUE(image.picBatt && image.picDiode && image.picTri && image.picSpeaker &&
                image.picQuan);
    EXPECT_EQ(dotsOf(image), (Dots{true, true, true}));
    EXPECT_EQ(captionsOf(image), (Captions{"8", "8", "8", "8"}));

    // No reading is on display yet that could tie the letter down, so it changes at once, and the
    // 8s stay.
    view.setTemperatureLetter(QStringLiteral("F"));
    EXPECT_EQ(view.image().temperatureLetter, "F");
    EXPECT_EQ(view.image().lblData[0], "8");
}

// The options dialog changes the temperature letter while 23.18 °C is on
// display: it stays "C" until a reading taken in °F comes.
TEST(DigitalDisplayView, AReadingKeepsTheLetterItWasTakenIn) {
    CurrentReading reading = readingOf(0, 1, {2, 3, 1, 8}, "C");
    DigitalDisplayView view(reading);
    view.ShowDigitalReading();
    // The shared reading and the option both change, but no ShowDigitalReading follows, so the
    // picture must still be the one made with "C".
    reading.TempUnitLetter = "F";
    view.setTemperatureLetter(QStringLiteral("F"));
    EXPECT_EQ(view.image().temperatureLetter, "C");
    EXPECT_TRUE(view.image().lblFlag[17]);
    view.ShowDigitalReading();
    EXPECT_EQ(view.image().temperatureLetter, "F");
}

// The two readings have no flag bit in common, and the second has no point and two blanks.
// Whatever the first left lit would therefore turn up in the exact comparisons.
TEST(DigitalDisplayView, SecondPacketLeavesNothingOfTheFirst) {
    CurrentReading reading = readingOf(bits({0, 2, 4, 11, 12, 17, 18, 20}), 0, {1, 2, 3, 4});
    DigitalDisplayView view(reading);
    view.ShowDigitalReading();
    // Equality of the whole image ties the view to digitalReadingImage, whose details the tests
    // above check.
    EXPECT_EQ(view.image(), digitalReadingImage(reading));

    reading = readingOf(bits({6, 13, 19}), 255, {12, 0, 10, 12}, "F");
    view.ShowDigitalReading();
    EXPECT_EQ(shownControls(view.image()),
              (std::set<std::string>{"lblFlag(4)", "lblFlag(9)", "lblFlag(15)"}));
    EXPECT_EQ(dotsOf(view.image()), (Dots{}));
    EXPECT_EQ(captionsOf(view.image()), (Captions{"", "0", "L", ""}));
}

// Pixels of a region of the rendered display, in twips.
struct RegionColors {
    // Only pixels of exactly the wanted colour count; one blended with its background counts as
    // neither.
    int fore = 0;
    int blue = 0;
};
// Scales twips to pixels by the image's width, so the image must show the full width of the
// display and the region must lie within it. The right and lower bounds are exclusive. A blue
// foreground would raise both counts at once, so the caller has to pick another colour.
RegionColors colorsIn(const QImage& image, double left, double top, double width, double height,
                      QColor fore) {
    const double scale = image.width() / double(DigitalDisplayView::kWidthTwips);
    RegionColors found;
    for (int y = int(top * scale); y < int((top + height) * scale); ++y)
        for (int x = int(left * scale); x < int((left + width) * scale); ++x) {
            const QColor c = image.pixelColor(x, y);
            found.fore += c == fore;
            found.blue += c == QColor(0, 0, 255);
        }
    return found;
}

// Green tells what setColors governs from what keeps its own blue. No reading is shown first,
// because the all-lit start has something drawn in each region.
TEST(DigitalDisplayView, ForegroundColoursOnlyDigitsPointsAndMinus) {
    CurrentReading reading;
    DigitalDisplayView view(reading);
    const QColor green(0, 160, 0);
    view.setColors(green, Qt::white);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));

    struct Region {
        const char* name;
        double left, top, width, height;
        bool digitColour;
    };
    const std::vector<Region> regions{
        {"first digit", 1200, 700, 975, 1300, true},
        {"point after the second digit", 3420, 1000, 420, 1000, true},
        {"minus sign", 620, 1000, 450, 600, true},
        {"HOLD", 4800, 120, 735, 320, false},
        {"V", 7080, 1440, 255, 255, false},
        {"triangle", 5880, 0, 495, 495, false},
        {"battery", 6840, 0, 495, 495, false},
    };
    for (const Region& r : regions) {
        const RegionColors found = colorsIn(image, r.left, r.top, r.width, r.height, green);
        // One colour must be present and the other absent, so a region where nothing was drawn
        // fails too.
        if (r.digitColour) {
            EXPECT_GT(found.fore, 0) << r.name;
            EXPECT_EQ(found.blue, 0) << r.name;
        } else {
            EXPECT_EQ(found.fore, 0) << r.name;
            EXPECT_GT(found.blue, 0) << r.name;
        }
    }
}

// Digits are copied from pictures drawn once per glyph and place: a display
// of digits alone has the pixels of the same segments filled in place, for
// every glyph in every place, and after a change of colours.
TEST(DigitalDisplayView, DigitsLookAsTheirSegmentsFilledInPlace) {
    // The second pair checks that no glyph picture kept from the first colours is used again.
    const std::pair<QColor, QColor> colours[] = {{QColor(0, 0, 255), QColor(255, 255, 192)},
                                                 {QColor(0, 160, 0), QColor(20, 20, 20)}};
    CurrentReading reading;
    DigitalDisplayView view(reading);
    for (const auto& [fore, back] : colours) {
        view.setColors(fore, back);
        // Runs through eleven glyphs, 0 to 9 and L, with the following places taking the next
        // codes modulo 11: first = 9 gives 9, 10, 0, 1. Over the run each glyph comes to each
        // place.
        for (std::uint8_t first = 0; first <= 10; ++first) {
            reading = readingOf(0, 255,
                                {first, std::uint8_t((first + 1) % 11),
                                 std::uint8_t((first + 2) % 11), std::uint8_t((first + 3) % 11)});
            view.ShowDigitalReading();
            const QImage shown = view.grab().toImage();
            // Takes size and format from the grab, so that the comparison below can differ only in
            // what was drawn.
            QImage filled(shown.size(), shown.format());
            filled.fill(back);
            QPainter painter(&filled);
            for (std::size_t place = 0; place < 4; ++place)
                paintDigitSegments(painter, Canvas::pixelsPerTwip(view), place,
                                   view.image().lblData[place], fore);
            painter.end();
            // No flags: a temperature, its degree ring and letter right of the digits.
            const QRect digits(0, 0, static_cast<int>(6200 * Canvas::pixelsPerTwip(view)),
                               shown.height());
            EXPECT_EQ(shown.copy(digits), filled.copy(digits))
                << int(first) << " on " << qPrintable(back.name());
        }
    }
}

// What the screen shows after a run of partial repaints equals a fresh paint of
// the last reading; a reading that changes nothing repaints nothing, and a
// digit repaints little more than the segments that went on or off.
TEST(DigitalDisplayView, RepaintsOnlyChangedCells) {
    // The first two differ in the last digit alone. The others change annunciators, point and
    // digits together, where remains of an earlier paint would be seen.
    const CurrentReading readings[] = {
        readingOf(bits({0, 2, 4, 11, 12, 17, 18, 20}), 0, {1, 2, 3, 4}),
        readingOf(bits({0, 2, 4, 11, 12, 17, 18, 20}), 0, {1, 2, 3, 5}),
        readingOf(bits({6, 13, 19, 5, 8}), 255, {12, 0, 10, 12}),
        readingOf(0, 1, {0, 0, 2, 5}, "F"),
    };
    CurrentReading reading = readings[0];
    DigitalDisplayView view(reading);
    view.ShowDigitalReading();
    // The spy comes after the first reading, since going from the all-lit start to a reading
    // changes much of the display.
    PaintSpy spy(view);
    const long long whole = static_cast<long long>(view.width()) * view.height();

    view.ShowDigitalReading();
    EXPECT_TRUE(spy.painted().empty());

    reading = readings[1];
    view.ShowDigitalReading();
    // An ASSERT, because regions[0] is read next and has to exist.
    ASSERT_EQ(spy.painted().size(), 1u);
    // 4 to 5: the top, upper right and bottom segments, not the cell between
    // them (a fiftieth of the display, where the cell took a twenty-third).
    EXPECT_LT(areaOf(spy.regions[0]), whole / 40);
    spy.settle();

    reading = readingOf(bits({0, 2, 4, 11, 12, 17, 18, 20}), 0, {1, 2, 3, 6}); // 5 to 6
    view.ShowDigitalReading();
    ASSERT_EQ(spy.painted().size(), 1u);
    EXPECT_LT(areaOf(spy.regions[0]), whole / 40);

    // Begins at readings[0] again while the 6 is still shown, so each round repaints over what the
    // one before left.
    for (const CurrentReading& r : readings) {
        reading = r;
        view.ShowDigitalReading();
        spy.settle();
        // grabWindow takes the pixels on the screen, with whatever partial repaints left there,
        // while grab() paints the fresh view anew. Calling grab() on both would hide a cell that
        // was not repainted.
        const QImage shown = view.screen()->grabWindow(view.winId()).toImage();
        DigitalDisplayView fresh(reading);
        fresh.ShowDigitalReading();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                  fresh.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << int(r.meter.digits[3]);
    }
}

} // namespace
} // namespace zrm
