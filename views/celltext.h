#pragma once

#include "views/plainshaper.h"

#include <QFont>
#include <QGlyphRun>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;

namespace zrm {

// A line of text shaped once and drawn in a cell as QPainter::drawText(rect,
// alignment, text) draws it, to the pixel. Shaping is most of the cost of
// drawing a text; the list redraws the same rows for every new one it shows.
// Copies share the shaped layout. Plain text shaped by a PlainShaper is drawn
// from its glyphs alone.
class CellText {
  public:
    CellText(const QString& text, const QFont& font);
    CellText(const QString& text, const QFont& font, PlainShaper& shaper);

    void draw(QPainter& painter, const QRect& cell, Qt::Alignment alignment) const;
    // Draws the text from topLeft, unclipped, as QPainter::drawText(QRectF(
    // topLeft, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text)
    // draws it: a label that may run past its box.
    void drawFrom(QPainter& painter, const QPointF& topLeft) const;
    const QString& text() const { return m_text; }
    // Pixels the text takes.
    qreal width() const { return m_measures.width; }
    // Drawn from glyphs placed by a PlainShaper, not from a text layout.
    bool plain() const { return !m_layout; }

  private:
    void layOut(const QFont& font);
    // Nothing to draw: no line, or no glyphs.
    bool empty() const;
    // Draws the line with its top left at origin.
    void drawLine(QPainter& painter, const QPointF& origin) const;

    QString m_text;
    std::shared_ptr<const QTextLayout> m_layout; // none when drawn from m_glyphs
    QGlyphRun m_glyphs;
    LineMeasures m_measures;
};

} // namespace zrm
