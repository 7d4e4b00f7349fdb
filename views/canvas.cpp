/*
 * Translates drawing calls in twips into QPainter calls in device pixels, with toDevice scaling
 * the coordinates. The current position stays in twips: lines and text move it, while circles,
 * arcs and clear leave it alone. Text is measured and drawn through the cache when one is set,
 * otherwise from the painter's font.
 */
#include "views/canvas.h"

#include "views/textcache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPolygonF>

#include <cmath>
#include <numbers>
#include <optional>

namespace zrm {

namespace {
constexpr double kTwipsPerInch = 1440.0;
}

// The painter is held by reference and must outlive the canvas; pens and brushes set while drawing
// stay set on it.
Canvas::Canvas(QPainter& painter, double pixelsPerTwip, double widthTwips, double heightTwips,
               QColor back, QColor fore)
    : m_painter(painter), m_scale(pixelsPerTwip), m_width(widthTwips), m_height(heightTwips),
      m_back(back), m_fore(fore) {}

double Canvas::pixelsPerTwip(const QPaintDevice& device) {
    // The horizontal resolution gives the one scale used for both axes; 120 dpi makes 1/12 pixel
    // per twip.
    return device.logicalDpiX() / kTwipsPerInch;
}

QPointF Canvas::toDevice(double x, double y) const {
    return {x * m_scale, y * m_scale};
}

void Canvas::clear() {
    m_painter.fillRect(QRectF(QPointF(0, 0), toDevice(m_width, m_height)), m_back);
}

void Canvas::moveTo(double x, double y) {
    m_x = x;
    m_y = y;
}

void Canvas::line(double x1, double y1, double x2, double y2) {
    line(x1, y1, x2, y2, m_fore);
}

void Canvas::line(double x1, double y1, double x2, double y2, QColor color) {
    // Width 0 is Qt's cosmetic pen, one pixel wide under whatever transform the painter has.
    m_painter.setPen(QPen(color, 0));
    m_painter.drawLine(toDevice(x1, y1), toDevice(x2, y2));
    moveTo(x2, y2);
}

void Canvas::polyline(std::span<const QPointF> points) {
    // An empty span has no last point to move to, so the position stays.
    if (points.empty())
        return;
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const QPointF& p : points)
        polygon.append(toDevice(p.x(), p.y()));
    m_painter.setPen(QPen(m_fore, 0));
    m_painter.drawPolyline(polygon);
    moveTo(points.back().x(), points.back().y());
}

void Canvas::circle(double cx, double cy, double radius) {
    m_painter.setPen(QPen(m_fore, 0));
    // A brush left on the painter would fill the ellipse.
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(toDevice(cx, cy), radius * m_scale, radius * m_scale);
}

void Canvas::arc(double cx, double cy, double radius, double startRadians, double endRadians) {
    const double r = radius * m_scale;
    const QPointF centre = toDevice(cx, cy);
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    // QPainter counts angles in 1/16 degree, counter-clockwise as we do.
    const auto sixteenths = [](double radians) {
        // Rounding matters: the dial's 48 degrees, made with a slightly short pi, come out just
        // under 768 and would truncate to 767.
        return static_cast<int>(std::lround(radians * 180 / std::numbers::pi * 16));
    };
    m_painter.setPen(QPen(m_fore, 0));
    m_painter.setBrush(Qt::NoBrush);
    // drawArc wants a start and a span, not an end: 48 to 132 degrees becomes 768 and 1344.
    m_painter.drawArc(box, sixteenths(startRadians), sixteenths(endRadians - startRadians));
}

void Canvas::print(const QString& text, bool endLine) {
    m_painter.setPen(m_fore);
    // Under a scaling transform (a surface of more than one pixel to the
    // point) a text laid out once lands off drawText's pixels by a fraction;
    // there it is laid out afresh.
    std::optional<double> width;
    if (m_texts && m_painter.deviceTransform().type() <= QTransform::TxTranslate) {
        const TextCache::Entry& entry = m_texts->entry(text, m_painter);
        m_painter.drawStaticText(toDevice(m_x, m_y), entry.text);
        width = entry.width / m_scale;
    } else {
        const QFontMetricsF metrics(m_painter.font(), m_painter.device());
        // drawText places the baseline, drawStaticText the top left, so the ascent is added here
        // to keep one meaning of the position.
        m_painter.drawText(toDevice(m_x, m_y) + QPointF(0, metrics.ascent()), text);
    }
    // The width is known only on the cached path; the other measures the text now.
    if (endLine)
        moveTo(0, m_y + textHeight(text));
    else
        m_x += width ? *width : textWidth(text);
}

double Canvas::textWidth(const QString& text) const {
    if (m_texts)
        return m_texts->entry(text, m_painter).width / m_scale;
    return QFontMetricsF(m_painter.font(), m_painter.device()).horizontalAdvance(text) / m_scale;
}

// One line's height, whatever the text holds.
double Canvas::textHeight(const QString& /*text*/) const {
    if (m_texts)
        return m_texts->lineHeight(m_painter) / m_scale;
    return QFontMetricsF(m_painter.font(), m_painter.device()).height() / m_scale;
}

} // namespace zrm
