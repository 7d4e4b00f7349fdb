#include "views/analogmeterview.h"

#include "views/analogdial.h"
#include "views/canvas.h"
#include "views/imagediff.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zrm {

namespace {

const QColor kNeedleColor(255, 0, 0);

QFont dialFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8);
    return font;
}

// The logo over the dial fills its own background instead of leaving that to
// Qt: a widget Qt knows to be opaque is cut out of the dial's repaints, and
// the needle's rectangle would reach the display as three.
class LogoLabel : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
        QLabel::paintEvent(event);
    }
};

} // namespace

AnalogMeterView::AnalogMeterView(MeterState& state, QWidget* parent, PaceClock& clock)
    : QWidget(parent), m_state(state), m_logo(new LogoLabel(this)),
      m_needle(state.reading.NeedlePercent),
      m_redraw(clock, std::chrono::milliseconds(200), [this] { showDial(); }) {
    const double scale = Canvas::pixelsPerTwip(*this);
    setFixedSize(twipsToPixels(kWidthTwips, scale), twipsToPixels(kHeightTwips, scale));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(dialFont());

    m_logo->setObjectName(QStringLiteral("picLogo"));
    m_logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_logo->setGeometry(twipsToPixels((kWidthTwips - kLogoWidthTwips) / 2.0, scale),
                        twipsToPixels(kLogoTopTwips, scale), twipsToPixels(kLogoWidthTwips, scale),
                        twipsToPixels(kLogoHeightTwips, scale));
    setColors(m_fore, m_back);
}

void AnalogMeterView::DrawAnalogMeter() {
    const CurrentReading& reading = m_state.reading;
    const double needle = reading.NeedlePercent;
    if (m_dialStale || !m_dialKey || dialKey() != *m_dialKey) {
        // The needle waits for the dial of its scale.
        m_redraw.request();
        return;
    }
    if (needle == m_needle || (std::isnan(needle) && std::isnan(m_needle)))
        return;
    update(needleRegion(m_needle, needle));
    m_needle = needle;
}

void AnalogMeterView::refresh() {
    showNewScale();
    m_redraw.runNow();
}

void AnalogMeterView::showNewScale() {
    m_dialStale = true;
    DrawAnalogMeter();
}

void AnalogMeterView::showDial() {
    if (m_dial.isNull() || !isVisible()) {
        // The first paint draws the first dial, and a hidden view's next
        // paint, which is whole, the latest.
        update();
        return;
    }
    const double needle = m_state.reading.NeedlePercent;
    QRegion changed = needleRegion(m_needle, needle);
    m_needle = needle;
    const DialKey key = dialKey();
    if (m_dialStale || !m_dialKey || key != *m_dialKey) {
        // The dial on the screen is kept to see where the new one differs:
        // a new scale changes the numbers and ticks, not the face.
        std::swap(m_dial, m_shown);
        const bool sameSurface =
            m_dialKey && key.size == m_dialKey->size && key.pixelRatio == m_dialKey->pixelRatio;
        drawDial(key);
        changed += sameSurface ? changedTiles(m_shown.toImage(), m_dial.toImage(), key.pixelRatio)
                               : QRegion(rect());
    }
    update(changed);
}

void AnalogMeterView::setColors(const QColor& fore, const QColor& back) {
    m_fore = fore;
    m_back = back;
    QPalette palette = m_logo->palette();
    palette.setColor(QPalette::Window, back);
    m_logo->setPalette(palette);
    m_redraw.runNow();
}

void AnalogMeterView::setLogo(const QPixmap& logo) {
    m_logo->setPixmap(logo);
}

AnalogMeterView::DialKey AnalogMeterView::dialKey() const {
    const CurrentReading& r = m_state.reading;
    return {size(),
            devicePixelRatioF(),
            r.AnalogFullScale,
            r.meter.value < 0,
            r.ReadingUnit,
            r.TempUnitLetter,
            m_state.context.branding.CompanyName,
            m_state.context.branding.WebAddress,
            m_fore.rgba(),
            m_back.rgba()};
}

void drawDialItem(Canvas& canvas, const DialItem& item) {
    if (const auto* line = std::get_if<DialLine>(&item)) {
        canvas.line(line->x1, line->y1, line->x2, line->y2);
    } else if (const auto* arc = std::get_if<DialArc>(&item)) {
        canvas.arc(arc->cx, arc->cy, arc->radius, arc->startRadians, arc->endRadians);
    } else if (const auto* circle = std::get_if<DialCircle>(&item)) {
        canvas.circle(circle->cx, circle->cy, circle->radius);
    } else if (const auto* text = std::get_if<DialText>(&item)) {
        canvas.moveTo(text->x, text->y);
        canvas.print(QString::fromStdString(text->text), false);
    }
}

void AnalogMeterView::drawDial(const DialKey& key) {
    const qreal ratio = key.pixelRatio;
    const double scale = Canvas::pixelsPerTwip(*this);
    const auto canvasOn = [&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        Canvas canvas(painter, scale, width() / scale, height() / scale, m_back, m_fore);
        canvas.setTextCache(&m_labels);
        return canvas;
    };
    // Texts are measured as a picture of the dial measures them.
    QPixmap probe(1, 1);
    probe.setDevicePixelRatio(ratio);
    QPainter probePainter(&probe);
    const Canvas measure = canvasOn(probePainter);
    const DialTextMetrics metrics{[&measure](const std::string& text) {
                                      return measure.textWidth(QString::fromStdString(text));
                                  },
                                  [&measure](const std::string& text) {
                                      return measure.textHeight(QString::fromStdString(text));
                                  }};
    const DialArea area{measure.width(), measure.height(), static_cast<double>(logoBottomTwips())};
    // Without a needle: it is drawn over the picture at every paint.
    const double noNeedle = std::numeric_limits<double>::quiet_NaN();
    const std::vector<DialItem> items =
        analogDialDrawing(area, m_state.reading, m_state.context.branding, noNeedle, metrics);
    probePainter.end();

    ShapesKey shapesKey{key.size, ratio, key.fore, key.back, {}};
    for (const DialItem& item : items)
        if (!std::holds_alternative<DialText>(item))
            shapesKey.shapes.push_back(item);
    if (!m_shapesKey || *m_shapesKey != shapesKey) {
        m_shapes = QPixmap(key.size * ratio);
        m_shapes.setDevicePixelRatio(ratio);
        QPainter painter(&m_shapes);
        Canvas canvas = canvasOn(painter);
        canvas.clear();
        for (const DialItem& item : shapesKey.shapes)
            drawDialItem(canvas, item);
        m_shapesKey = std::move(shapesKey);
    }

    if (m_dial.size() == m_shapes.size() && m_dial.devicePixelRatio() == ratio) {
        // Into the memory of the dial shown before the last: no new picture
        // to allocate and fault in.
        QPainter copy(&m_dial);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawPixmap(0, 0, m_shapes);
    } else {
        m_dial = m_shapes.copy();
    }
    QPainter painter(&m_dial);
    Canvas canvas = canvasOn(painter);
    for (const DialItem& item : items)
        if (std::holds_alternative<DialText>(item))
            drawDialItem(canvas, item);
    m_dialKey = key;
    m_dialStale = false;
    ++m_dialDrawings;
}

QRegion AnalogMeterView::needleRegion(double from, double to) const {
    const double scale = Canvas::pixelsPerTwip(*this);
    const DialGeometry g = dialGeometry(width() / scale, height() / scale);
    struct Line {
        double x0, y0, x1, y1;
        double xAt(double y) const { return x0 + (x1 - x0) * (y - y0) / (y1 - y0); }
    };
    QVarLengthArray<Line, 2> lines;
    for (const double percent : {from, to}) {
        const DialPoint tip = dialPoint(g, needleAngle(percent), g.needleLength);
        if (std::isfinite(tip.x) && std::isfinite(tip.y))
            lines.push_back({tip.x * scale, tip.y * scale, g.cx * scale, g.cy * scale});
    }
    if (lines.empty())
        return {};
    // A slanted needle's bounding rectangle is mostly dial: the two needles
    // are covered a band of rows at a time, each band as wide as the needles
    // are in it. The centre lies far below the area: only the part above the
    // bottom edge shows. A margin covers the antialiased edge of the line.
    constexpr int kBand = 16;
    constexpr int kMargin = 2;
    double top = height();
    for (const Line& line : lines)
        top = std::min(top, line.y0);
    QRegion region;
    for (int y = static_cast<int>(std::floor(top)) - kMargin; y < height(); y += kBand) {
        double left = width();
        double right = 0;
        for (const Line& line : lines) {
            const double y0 = std::max<double>(y, line.y0);
            const double y1 = std::min<double>(y + kBand, line.y1);
            if (y0 > y1)
                continue;
            for (const double x : {line.xAt(y0), line.xAt(y1)}) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (left <= right)
            region += QRect(QPoint(static_cast<int>(std::floor(left)) - kMargin, y),
                            QPoint(static_cast<int>(std::ceil(right)) + kMargin, y + kBand - 1));
    }
    return region & rect();
}

void AnalogMeterView::paintEvent(QPaintEvent* event) {
    // Later dials are drawn when they are asked for and repainted where they
    // differ; a paint of part of the view shows the dial drawn last, unless
    // it was drawn for another size or pixel ratio (the window moved to
    // another screen), for which everything is painted. A whole paint shows
    // the latest.
    const DialKey key = dialKey();
    const bool whole = event->rect() == rect();
    if (m_dial.isNull() || !m_dialKey || key.size != m_dialKey->size ||
        key.pixelRatio != m_dialKey->pixelRatio || (whole && (m_dialStale || key != *m_dialKey))) {
        m_needle = m_state.reading.NeedlePercent;
        drawDial(key);
    }
    QPainter painter(this);
    const qreal ratio = m_dial.devicePixelRatio();
    // A rectangle at a time: under a clip of many rectangles the picture is
    // blended span by span, handed to helper threads and waited for, where a
    // single rectangle is a plain copy.
    for (const QRect& area : event->region()) {
        painter.setClipRect(area);
        painter.drawPixmap(area, m_dial,
                           QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio,
                                  area.height() * ratio));
    }
    painter.setClipping(false);

    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = Canvas::pixelsPerTwip(*this);
    Canvas canvas(painter, scale, width() / scale, height() / scale, m_back, m_fore);
    const DialGeometry g = dialGeometry(canvas.width(), canvas.height());
    // The needle stands where the repaints asked for so far put it: one that
    // waits for the dial of its scale is not drawn ahead of it in a paint
    // that covers only part of its way.
    const DialPoint tip = dialPoint(g, needleAngle(m_needle), g.needleLength);
    if (std::isfinite(tip.x) && std::isfinite(tip.y))
        canvas.line(g.cx, g.cy, tip.x, tip.y, kNeedleColor);
}

} // namespace zrm
