/*
 * Paints a meter's LCD in a fixed-size widget from a held image of what is lit. A new image is
 * compared with the held one, the places that differ become the update region, and the paint event
 * redraws from the held image what meets that region. Geometry is kept in twips and scaled to
 * pixels. Digit pictures, segment rectangles and change regions survive between paints, so a
 * change of digit count, colours, surface format or pixel ratio has to drop those it makes stale.
 */
#include "views/digitaldisplayview.h"

#include "views/canvas.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <utility>

namespace zrm {

namespace {

// The annunciators keep the meter's blue whatever the colour settings.
const QColor kAnnunciatorColor(0, 0, 255);

constexpr std::array<DisplayBox, 4> kDigitBoxes{{{1200, 240, 975, 1815},
                                                 {2520, 240, 900, 1995},
                                                 {3840, 240, 900, 1995},
                                                 {5160, 240, 945, 1995}}};
// Indexed like lblDot: 0 after the third digit, 2 after the first.
constexpr std::array<DisplayBox, 3> kDotBoxes{
    {{4740, 240, 420, 1995}, {3420, 240, 420, 1995}, {2100, 240, 375, 1695}}};
// Other numbers of digits share the room of the four, from the minus sign to
// the unit annunciators.
constexpr double kDigitsLeft = 1215;
constexpr double kDigitsRight = 6200;
constexpr DisplayBox kMinusBox{480, 120, 735, 1575};

struct Annunciator {
    DisplayBox box;
    const char16_t* text;
    double points;
};
// lblFlag(0) to lblFlag(15); 16 is the minus sign, 17 the temperature letter.
const std::array<Annunciator, 16> kAnnunciators{{
    {{6960, 1680, 375, 255}, u"Hz", 12},
    {{7080, 1440, 255, 255}, u"V", 12},
    {{6945, 1440, 255, 255}, u"A", 12},
    {{4800, 120, 735, 320}, u"HOLD", 12},
    {{6720, 1680, 255, 255}, u"\u03A9", 12},
    {{6840, 1440, 255, 255}, u"F", 12},
    {{6480, 1680, 255, 255}, u"M", 12},
    {{6240, 1200, 375, 255}, u"%", 12},
    {{6600, 1440, 255, 255}, u"m", 12},
    {{6240, 1680, 255, 255}, u"K", 12},
    {{6240, 1440, 255, 255}, u"n", 12},
    {{6420, 1395, 255, 420}, u"\u00B5", 12.75},
    {{1440, 120, 975, 320}, u"RS232", 12},
    {{240, 120, 735, 320}, u"Auto", 12},
    {{240, 480, 375, 255}, u"DC", 12},
    {{240, 840, 375, 375}, u"AC", 12},
}};
constexpr DisplayBox kTemperatureLetterBox{6615, 1215, 375, 255};
constexpr DisplayBox kQuanBox{6510, 1230, 120, 105};
constexpr DisplayBox kDiodeBox{2880, 0, 495, 495};
constexpr DisplayBox kSpeakerBox{3840, 0, 495, 495};
constexpr DisplayBox kTriBox{5880, 0, 495, 495};
constexpr DisplayBox kBattBox{6840, 0, 495, 495};

// Seven-segment glyphs stand where the designed 72 pt digits stand: baseline
// 1585 twips below the top of the box, cap height about 1050.
constexpr double kBaselineOffset = 1585;
constexpr double kGlyphHeight = 1050;
constexpr double kGlyphWidth = 680;
constexpr double kGlyphIndent = 90;
constexpr double kStroke = 150;
constexpr double kSegmentGap = 12;
constexpr double kDotSize = 200;
constexpr double kDotIndent = 60;
constexpr double kMinusLength = 440;

// A glyph fills its box less its indent on either side, at most the designed
// width.
double glyphWidth(const DisplayBox& box) {
    // A box 900 wide leaves 720 and is held to 680; a box 847 wide leaves 667, so its glyph
    // narrows.
    return std::min(kGlyphWidth, box.width - 2 * kGlyphIndent);
}

// A is the top bar, G the middle, D the bottom; F and B are the upper left and right, E and C the
// lower. The seven bits give masks from 0 to 127, which also index the region and picture tables.
enum Segment { SegA = 1, SegB = 2, SegC = 4, SegD = 8, SegE = 16, SegF = 32, SegG = 64 };

// A caption that is empty, longer than one character or not listed lights nothing, so a blank
// digit is mask 0.
int segmentsOf(const std::string& caption) {
    if (caption.size() != 1)
        return 0;
    switch (caption[0]) {
    case '0':
        return SegA | SegB | SegC | SegD | SegE | SegF;
    case '1':
        return SegB | SegC;
    case '2':
        return SegA | SegB | SegG | SegE | SegD;
    case '3':
        return SegA | SegB | SegG | SegC | SegD;
    case '4':
        return SegF | SegG | SegB | SegC;
    case '5':
        return SegA | SegF | SegG | SegC | SegD;
    case '6':
        return SegA | SegF | SegG | SegE | SegD | SegC;
    case '7':
        return SegA | SegB | SegC;
    case '8':
        return SegA | SegB | SegC | SegD | SegE | SegF | SegG;
    case '9':
        return SegA | SegB | SegC | SegD | SegF | SegG;
    case 'L':
        return SegF | SegE | SegD;
    default:
        return 0;
    }
}

// A segment with pointed ends between two points on its centre line.
QPolygonF horizontalSegment(double x1, double x2, double y) {
    // The points stop a gap short of each end, so segments meeting at a corner don't touch. With
    // ends at 100 and 500 the tips are at 112 and 488 and the full thickness runs from 187 to 413.
    const double h = kStroke / 2;
    x1 += kSegmentGap;
    x2 -= kSegmentGap;
    return QPolygonF(
        {{x1, y}, {x1 + h, y - h}, {x2 - h, y - h}, {x2, y}, {x2 - h, y + h}, {x1 + h, y + h}});
}

QPolygonF verticalSegment(double x, double y1, double y2) {
    const double h = kStroke / 2;
    y1 += kSegmentGap;
    y2 -= kSegmentGap;
    return QPolygonF(
        {{x, y1}, {x + h, y1 + h}, {x + h, y2 - h}, {x, y2}, {x - h, y2 - h}, {x - h, y1 + h}});
}

// The segments of a glyph in a digit box, in twips.
template <typename Draw> void forEachSegment(const DisplayBox& box, int segments, Draw draw) {
    // The centre lines are set in by half a stroke so that the outer edges keep to the glyph's
    // size. In the first designed box they lie at x 1365 and 1895 and y 850, 1300 and 1750, and
    // the ink reaches from 775 to 1825.
    const double h = kStroke / 2;
    const double left = box.left + kGlyphIndent + h;
    const double right = box.left + kGlyphIndent + glyphWidth(box) - h;
    const double bottom = box.top + kBaselineOffset - h;
    const double top = box.top + kBaselineOffset - kGlyphHeight + h;
    const double middle = (top + bottom) / 2;
    if (segments & SegA)
        draw(horizontalSegment(left, right, top));
    if (segments & SegG)
        draw(horizontalSegment(left, right, middle));
    if (segments & SegD)
        draw(horizontalSegment(left, right, bottom));
    if (segments & SegF)
        draw(verticalSegment(left, top, middle));
    if (segments & SegB)
        draw(verticalSegment(right, top, middle));
    if (segments & SegE)
        draw(verticalSegment(left, middle, bottom));
    if (segments & SegC)
        draw(verticalSegment(right, middle, bottom));
}

// Painter already scaled to twips.
void drawGlyph(QPainter& painter, const DisplayBox& box, int segments) {
    forEachSegment(box, segments,
                   [&painter](const QPolygonF& segment) { painter.drawPolygon(segment); });
}

void drawDot(QPainter& painter, const DisplayBox& box) {
    // The square stands on the digits' baseline: in a box with its top at 240 it runs from 1625
    // down to 1825.
    const double bottom = box.top + kBaselineOffset;
    painter.drawRect(QRectF(box.left + kDotIndent, bottom - kDotSize, kDotSize, kDotSize));
}

// The minus sign sits centred in its box, level with the digits' middle bar.
void drawMinus(QPainter& painter) {
    // This is 240 + 1585 - 525 = 1300, the height forEachSegment gives segment G of the designed
    // digits.
    const double middle = kDigitBoxes[0].top + kBaselineOffset - kGlyphHeight / 2;
    const double centre = kMinusBox.left + kMinusBox.width / 2;
    painter.drawPolygon(
        horizontalSegment(centre - kMinusLength / 2, centre + kMinusLength / 2, middle));
}

// Maps a 32 by 32 icon grid onto a symbol picture's box; painter in twips.
class IconScope {
  public:
    // Saving here and restoring in the destructor confines the icon's transform, pen and brush to
    // one drawing function, so the next icon starts again with the caller's blue brush and no pen.
    IconScope(QPainter& painter, const DisplayBox& box) : m_painter(painter) {
        m_painter.save();
        m_painter.translate(box.left, box.top);
        m_painter.scale(box.width / 32, box.height / 32);
    }
    ~IconScope() { m_painter.restore(); }

  private:
    QPainter& m_painter;
};

void drawDiode(QPainter& painter) {
    IconScope scope(painter, kDiodeBox);
    painter.setPen(QPen(kAnnunciatorColor, 2));
    painter.drawLine(QPointF(3, 16), QPointF(29, 16));
    painter.drawLine(QPointF(21, 8), QPointF(21, 24));
    // The pen is two grid units wide and would fatten the arrowhead, which is filled by the
    // caller's brush alone.
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({{10, 8}, {21, 16}, {10, 24}}));
}

void drawSpeaker(QPainter& painter) {
    IconScope scope(painter, kSpeakerBox);
    painter.setPen(Qt::NoPen);
    // The body and horn need the caller's brush, so they come before the brush is cleared for the
    // arcs.
    painter.drawRect(QRectF(4, 12, 5, 8));
    painter.drawPolygon(QPolygonF({{9, 12}, {16, 6}, {16, 26}, {9, 20}}));
    painter.setPen(QPen(kAnnunciatorColor, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree: each arc starts at -45 degrees and sweeps
    // 90, opening to the right around the grid's centre.
    for (double r : {5.0, 9.0, 13.0})
        painter.drawArc(QRectF(16 - r, 16 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
}

void drawTriangle(QPainter& painter) {
    IconScope scope(painter, kTriBox);
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygonF({{16, 5}, {29, 27}, {3, 27}}));
}

void drawBattery(QPainter& painter) {
    IconScope scope(painter, kBattBox);
    painter.setPen(Qt::NoPen);
    // The terminal is filled first, while the caller's brush is still set; the case is then only
    // outlined.
    painter.drawRect(QRectF(27, 13, 3, 6));
    painter.setPen(QPen(kAnnunciatorColor, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(3, 10, 24, 12));
}

void drawDegreeRing(QPainter& painter) {
    const double pen = 22;
    // The ellipse is inset by half the pen so that the ring's outer edge touches the box. Pen and
    // brush are left changed, with no save of their own.
    painter.setPen(QPen(kAnnunciatorColor, pen));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(kQuanBox.left + pen / 2, kQuanBox.top + pen / 2,
                               kQuanBox.width - pen, kQuanBox.height - pen));
}

QFont labelFont(double points);

void drawLabel(QPainter& painter, double scale, const DisplayBox& box, const QString& text,
               double points) {
    painter.setFont(labelFont(points));
    const QRectF rect(box.left * scale, box.top * scale, box.width * scale, box.height * scale);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

QFont labelFont(double points) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// Widget pixels of a box, with a margin for antialiased edges.
QRect pixelRect(const DisplayBox& box, double scale) {
    // Alignment rounds outwards before the margin is added: an edge pair at 10.4 and 20.2 becomes
    // 10 and 21, then 8 and 23.
    return QRectF(box.left * scale, box.top * scale, box.width * scale, box.height * scale)
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

// A label's text is drawn from the top left of its box and may run past it.
QRect labelRect(const DisplayBox& box, double scale, const QString& text, double points) {
    // Adding 2 to the corner below undoes the margin pixelRect put on, so the text is measured
    // from the box itself. The 1000 pixel square only gives it room to run past the box.
    const QRect boxRect = pixelRect(box, scale);
    const QFontMetrics metrics(labelFont(points));
    const QRect textRect =
        metrics.boundingRect(QRect(boxRect.topLeft() + QPoint(2, 2), QSize(1000, 1000)),
                             Qt::AlignLeft | Qt::AlignTop, text);
    return boxRect.united(textRect.adjusted(-2, -2, 2, 2));
}

} // namespace

DigitLayout digitLayout(std::size_t count) {
    DigitLayout layout;
    // A count of 0 is laid out as one digit, and one above the limit as the limit, so the arrays
    // are not overrun.
    layout.count = std::clamp<std::size_t>(count, 1, kMaxDisplayDigits);
    if (layout.count == kDigitBoxes.size()) {
        std::copy(kDigitBoxes.begin(), kDigitBoxes.end(), layout.digits.begin());
        std::copy(kDotBoxes.begin(), kDotBoxes.end(), layout.dots.begin());
        return layout;
    }
    // Each slot keeps 150 twips free after its digit. Two digits get slots of 2492.5, with boxes
    // at 1215 and 3707.5.
    const double slot = (kDigitsRight - kDigitsLeft) / static_cast<double>(layout.count);
    for (std::size_t i = 0; i < layout.count; ++i)
        layout.digits[i] = {kDigitsLeft + slot * static_cast<double>(i), 240, slot - 150, 1995};
    // lblDot(i) follows digit count - 1 - i, counted from 1.
    for (std::size_t i = 0; i + 1 < layout.count; ++i) {
        // Points are numbered from the right, digits from the left. With two digits, point 0
        // belongs to digit 0: its box starts at 1215 + 90 + 680 - 40 = 1945, and drawDot's indent
        // puts the square at 2005, 20 past the glyph.
        const DisplayBox& digit = layout.digits[layout.count - 2 - i];
        layout.dots[i] = {digit.left + kGlyphIndent + glyphWidth(digit) - 40, 240, 300, 1995};
    }
    return layout;
}

void paintDigitSegments(QPainter& painter, double pixelsPerTwip, std::size_t place,
                        const std::string& caption, const QColor& fore, std::size_t count) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixelsPerTwip, pixelsPerTwip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fore);
    // The place is checked against the array, so one beyond the largest display throws; an unknown
    // caption draws nothing.
    drawGlyph(painter, digitLayout(count).digits.at(place), segmentsOf(caption));
    painter.restore();
}

QRect DigitalDisplayView::temperatureLetterRect(const std::string& letter) const {
    return labelRect(kTemperatureLetterBox, Canvas::pixelsPerTwip(*this),
                     QString::fromStdString(letter), 12);
}

// Compares two images using the current layout and label rectangles, so it has to run before the
// layout is replaced.
QRegion DigitalDisplayView::changedCells(const DigitalImage& a, const DigitalImage& b) const {
    const double scale = Canvas::pixelsPerTwip(*this);
    QRegion region;
    // A digit repaints the segments that went on or off, not its whole box:
    // the repaint travels to the display pixel by pixel.
    if (a.digitCount != b.digitCount)
        return QRegion(rect());
    // The exclusive or leaves just the segments that differ: from "1" to "7" only A, from "8" to
    // "9" only E.
    for (std::size_t i = 0; i < m_layout.count; ++i)
        if (const int segments = segmentsOf(a.lblData[i]) ^ segmentsOf(b.lblData[i]))
            region += segmentRegion(i, segments);
    for (std::size_t i = 0; i + 1 < m_layout.count; ++i)
        if (a.lblDot[i] != b.lblDot[i])
            region += pixelRect(m_layout.dots[i], scale);
    // The minus sign is flag 16, past the end of the annunciator table, and is compared by itself.
    if (a.lblFlag[16] != b.lblFlag[16])
        region += pixelRect(kMinusBox, scale);
    for (std::size_t i = 0; i < kAnnunciators.size(); ++i)
        if (a.lblFlag[i] != b.lblFlag[i])
            region += m_labelRects[i];
    if (a.lblFlag[17] != b.lblFlag[17] || a.temperatureLetter != b.temperatureLetter) {
        // Both letters are needed: the old one has to be erased and the new one may cover other
        // pixels.
        region += temperatureLetterRect(a.temperatureLetter);
        region += temperatureLetterRect(b.temperatureLetter);
    }
    // Pairing each member with its box lets one loop compare the symbols; a new symbol needs an
    // entry here as well as a drawing call in paintEvent.
    const std::pair<bool DigitalImage::*, DisplayBox> pictures[] = {
        {&DigitalImage::picQuan, kQuanBox},
        {&DigitalImage::picDiode, kDiodeBox},
        {&DigitalImage::picSpeaker, kSpeakerBox},
        {&DigitalImage::picTri, kTriBox},
        {&DigitalImage::picBatt, kBattBox}};
    for (const auto& [shown, box] : pictures)
        if (a.*shown != b.*shown)
            region += pixelRect(box, scale);
    return region;
}

// Looks up the region for a mask of changed segments and builds it on first use. An empty region
// means not built yet, and the reference holds until layOutDigits clears the table.
const QRegion& DigitalDisplayView::segmentRegion(std::size_t digit, int segments) const {
    QRegion& region = m_segmentRegions[digit][static_cast<std::size_t>(segments)];
    if (region.isEmpty())
        for (std::size_t s = 0; s < m_segmentRects[digit].size(); ++s)
            if (segments & (1 << s))
                region += m_segmentRects[digit][s];
    return region;
}

void DigitalDisplayView::showImage(const DigitalImage& image) {
    if (image == m_image)
        return;
    // The difference is taken while m_image and m_layout still describe what is on screen. If the
    // digit count changes it is the whole widget, which also erases digits at their old places.
    const QRegion changed = changedCells(m_image, image);
    m_image = image;
    if (image.digitCount != m_layout.count)
        layOutDigits(image.digitCount);
    update(changed);
}

void DigitalDisplayView::layOutDigits(std::size_t count) {
    m_layout = digitLayout(count);
    const double scale = Canvas::pixelsPerTwip(*this);
    for (std::size_t i = 0; i < m_layout.count; ++i) {
        m_digitRects[i] = pixelRect(m_layout.digits[i], scale);
        // A mask of a single bit makes forEachSegment call back once, so each segment's own
        // bounding box is stored under its bit number.
        for (std::size_t s = 0; s < m_segmentRects[i].size(); ++s)
            forEachSegment(m_layout.digits[i], 1 << s, [&](const QPolygonF& segment) {
                const QRectF r = segment.boundingRect();
                m_segmentRects[i][s] = pixelRect({r.x(), r.y(), r.width(), r.height()}, scale);
            });
    }
    // Both tables are indexed by digit place and describe the former boxes, so entries kept here
    // would repaint or copy the wrong pixels.
    m_segmentRegions = {};
    m_digitPictures = {};
}

// The reading is held by reference and read again at each ShowDigitalReading, so it must outlive
// the view.
DigitalDisplayView::DigitalDisplayView(const CurrentReading& reading, QWidget* parent)
    : QWidget(parent), m_reading(reading), m_image(designedDigitalImage()) {
    const double scale = Canvas::pixelsPerTwip(*this);
    setFixedSize(twipsToPixels(kWidthTwips, scale), twipsToPixels(kHeightTwips, scale));
    // Qt no longer clears the background before a paint, which makes paintEvent responsible for
    // filling the exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (std::size_t i = 0; i < kAnnunciators.size(); ++i)
        m_labelRects[i] =
            labelRect(kAnnunciators[i].box, scale, QString::fromUtf16(kAnnunciators[i].text),
                      kAnnunciators[i].points);
    layOutDigits(m_image.digitCount);
}

void DigitalDisplayView::ShowDigitalReading() {
    // Once set, this stays set, and from then on setTemperatureLetter leaves the display alone.
    m_showsReading = true;
    showImage(digitalReadingImage(m_reading));
}

void DigitalDisplayView::setColors(const QColor& fore, const QColor& back) {
    m_fore = fore;
    m_back = back;
    // The pictures hold both colours. The segment regions depend on geometry alone and can stay.
    m_digitPictures = {};
    update();
}

void DigitalDisplayView::setTemperatureLetter(const QString& letter) {
    if (m_showsReading)
        return;
    // Changing a copy and passing it through showImage limits the repaint to the old and new
    // letter.
    DigitalImage image = m_image;
    image.temperatureLetter = letter.toStdString();
    showImage(image);
}

void DigitalDisplayView::drawDigits(QPainter& painter, const QRegion& region) {
    const qreal ratio = devicePixelRatioF();
    const double scale = Canvas::pixelsPerTwip(*this);
    // At a ratio of 1.25, a cell starting at pixel 10 starts at device pixel 12.5, while a picture
    // has to start on a whole one.
    if (ratio != std::floor(ratio)) {
        // A picture would sit at another fraction of a device pixel than the
        // digit it stands for: the segments are filled in place.
        const QRect area = region.boundingRect();
        for (std::size_t i = 0; i < m_layout.count; ++i)
            if (m_digitRects[i].intersects(area))
                paintDigitSegments(painter, scale, i, m_image.lblData[i], m_fore, m_layout.count);
        return;
    }
    // The engine may be painting into an image rather than into the widget itself. Taking that
    // image's format lets the pictures be copied without conversion; the type check comes first
    // because the cast relies on it.
    const QPaintDevice* device = painter.paintEngine()->paintDevice();
    const QImage::Format format = device && device->devType() == QInternal::Image
                                      ? static_cast<const QImage*>(device)->format()
                                      : QImage::Format_ARGB32_Premultiplied;
    // The starting values, an invalid format and a ratio of 0, make the first paint pass through
    // here, so digitPicture has usable values to work with.
    if (format != m_pictureFormat || ratio != m_pictureRatio) {
        m_digitPictures = {};
        m_pictureFormat = format;
        m_pictureRatio = ratio;
    }
    // A rectangle of the region at a time: one picture under a clip of many
    // rectangles is blended span by span, and past some 95 lines by helper
    // threads that are waited for.
    painter.save();
    // The pictures already contain the background, so their pixels replace what is there instead
    // of being blended with it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& part : region)
        for (std::size_t i = 0; i < m_layout.count; ++i) {
            const QRect cell = m_digitRects[i];
            const QRect shown = part & cell;
            // A blank digit needs no picture, because paintEvent has already filled the area with
            // the background colour.
            if (shown.isEmpty() || segmentsOf(m_image.lblData[i]) == 0)
                continue;
            const QImage& picture = digitPicture(i, m_image.lblData[i]);
            // The source rectangle counts the picture's device pixels: at a ratio of 2, a part
            // starting 5 pixels into the cell is read from 10.
            painter.drawImage(shown, picture,
                              QRectF(QPointF(shown.topLeft() - cell.topLeft()) * ratio,
                                     QSizeF(shown.size()) * ratio));
        }
    painter.restore();
}

// Keyed by place as well as by segments, since each place can fall on a different fraction of a
// pixel. A null image means not drawn yet; the reference holds until the pictures are cleared.
const QImage& DigitalDisplayView::digitPicture(std::size_t digit, const std::string& caption) {
    QImage& picture = m_digitPictures[digit][static_cast<std::size_t>(segmentsOf(caption))];
    if (!picture.isNull())
        return picture;
    // The digit as a paint in place draws it: the same background, the same
    // antialiased segments at the same fraction of a pixel.
    const QRect cell = m_digitRects[digit];
    // The image is sized in device pixels, and the ratio set on it lets the painter below work in
    // widget pixels.
    picture = QImage(cell.size() * m_pictureRatio, m_pictureFormat);
    picture.setDevicePixelRatio(m_pictureRatio);
    picture.fill(m_back);
    QPainter painter(&picture);
    // The shift lets paintDigitSegments use the same display coordinates as it does on the widget.
    // It is a whole number of pixels, so the antialiasing comes out the same.
    painter.translate(-cell.topLeft());
    paintDigitSegments(painter, Canvas::pixelsPerTwip(*this), digit, caption, m_fore,
                       m_layout.count);
    return picture;
}

void DigitalDisplayView::paintEvent(QPaintEvent* event) {
    // Only the cells that meet the repainted area are drawn.
    const QRect area = event->rect();
    const double scale = Canvas::pixelsPerTwip(*this);
    const auto meets = [&area, scale](const DisplayBox& box) {
        return pixelRect(box, scale).intersects(area);
    };
    QPainter painter(this);
    painter.fillRect(area, m_back);
    // Digits go first because their pictures overwrite whole cells. The first digit's box ends at
    // 2175 while the point after it starts at 2160, and the diode and speaker boxes also overlap
    // digit boxes, so drawing these earlier would lose parts of them.
    drawDigits(painter, event->region());
    painter.setRenderHint(QPainter::Antialiasing);

    painter.save();
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fore);
    for (std::size_t i = 0; i + 1 < m_layout.count; ++i)
        if (m_image.lblDot[i] && meets(m_layout.dots[i]))
            drawDot(painter, m_layout.dots[i]);
    if (m_image.lblFlag[16] && meets(kMinusBox))
        drawMinus(painter);

    // From here to the restore the symbols rely on this brush and on no pen being set.
    painter.setBrush(kAnnunciatorColor);
    if (m_image.picDiode && meets(kDiodeBox))
        drawDiode(painter);
    if (m_image.picSpeaker && meets(kSpeakerBox))
        drawSpeaker(painter);
    if (m_image.picTri && meets(kTriBox))
        drawTriangle(painter);
    if (m_image.picBatt && meets(kBattBox))
        drawBattery(painter);
    // The ring changes pen and brush without restoring them, so it stays last before the restore.
    if (m_image.picQuan && meets(kQuanBox))
        drawDegreeRing(painter);
    // The text below is placed in widget pixels, since the twip scale would shrink or stretch the
    // point sizes as well.
    painter.restore();

    painter.setPen(kAnnunciatorColor);
    for (std::size_t i = 0; i < kAnnunciators.size(); ++i) {
        if (!m_image.lblFlag[i] || !m_labelRects[i].intersects(area))
            continue;
        const Annunciator& a = kAnnunciators[i];
        // Attributes the label font doesn't set come from the widget's font, and passing the
        // widget fits the font to its resolution. The shaped text is then reused for later paints.
        if (!m_labelTexts[i])
            m_labelTexts[i].emplace(QString::fromUtf16(a.text),
                                    QFont(labelFont(a.points).resolve(font()), this));
        m_labelTexts[i]->drawFrom(painter, QPointF(a.box.left * scale, a.box.top * scale));
    }
    // This letter can change with the reading, so it is drawn directly instead of being kept as a
    // shaped label.
    if (m_image.lblFlag[17] && temperatureLetterRect(m_image.temperatureLetter).intersects(area))
        drawLabel(painter, scale, kTemperatureLetterBox,
                  QString::fromStdString(m_image.temperatureLetter), 12);
}

} // namespace zrm
