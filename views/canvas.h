#pragma once

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <span>

#include <cmath>

class QPaintDevice;

namespace zrm {

class TextCache;

// Whole device pixels for a length in twips; widgets are laid out with it.
inline int twipsToPixels(double twips, double pixelsPerTwip) {
    return static_cast<int>(std::lround(twips * pixelsPerTwip));
}

// A drawing surface in twips (1/1440 inch) over a QPainter, with the current
// position that lines leave at their end and text printing advances. The
// analog meter, the graph and the printouts are written against it, so the
// same drawing code serves the screen and the printer.
class Canvas {
  public:
    // widthTwips and heightTwips give the surface's size; pixelsPerTwip maps
    // twips to the painter's device pixels.
    Canvas(QPainter& painter, double pixelsPerTwip, double widthTwips, double heightTwips,
           QColor back, QColor fore);

    // Device pixels per twip of a screen widget or a printer: 15 twips make a
    // pixel at 96 dpi.
    static double pixelsPerTwip(const QPaintDevice& device);

    // Texts are then measured and laid out once for the views that keep the
    // cache; a printout draws each afresh.
    void setTextCache(TextCache* cache) { m_texts = cache; }

    QPainter& painter() { return m_painter; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    QColor backColor() const { return m_back; }
    QColor foreColor() const { return m_fore; }

    // Fills the whole surface with the back colour.
    void clear();

    double currentX() const { return m_x; }
    double currentY() const { return m_y; }
    void moveTo(double x, double y);

    void line(double x1, double y1, double x2, double y2);
    void line(double x1, double y1, double x2, double y2, QColor color);
    // One connected line through the points, in one call: the graph of a full
    // buffer is a single polyline.
    void polyline(std::span<const QPointF> points);
    void circle(double cx, double cy, double radius);
    // Counter-clockwise from start to end, angles in radians from the x axis.
    void arc(double cx, double cy, double radius, double startRadians, double endRadians);

    // Prints text with its top left at the current position, on a transparent
    // background. endLine moves the position to the start of the next line,
    // otherwise it moves to the end of the text.
    void print(const QString& text, bool endLine);
    double textWidth(const QString& text) const;
    double textHeight(const QString& text) const;

  private:
    QPointF toDevice(double x, double y) const;

    QPainter& m_painter;
    double m_scale;
    double m_width;
    double m_height;
    QColor m_back;
    QColor m_fore;
    TextCache* m_texts = nullptr;
    double m_x = 0;
    double m_y = 0;
};

} // namespace zrm
