/*
 * Shapes one line of text once and paints it in a cell or from a point as often as asked. The line
 * is held either as a text layout or, when a shaper accepts the text, as a bare glyph run, and the
 * presence of m_layout tells the two apart. Both come with measures, which draw uses to align the
 * line and to decide whether it must be clipped.
 */
#include "views/celltext.h"

#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace zrm {

CellText::CellText(const QString& text, const QFont& font) : m_text(text) {
    layOut(font);
}

CellText::CellText(const QString& text, const QFont& font, PlainShaper& shaper) : m_text(text) {
    // A shaper that returns nothing hands the text to the full layout, so the measures are filled
    // in on either path.
    if (std::optional<ShapedLine> line = shaper.shape(text, font)) {
        m_glyphs = std::move(line->run);
        m_measures = line->measures;
    } else {
        layOut(font);
    }
}

void CellText::layOut(const QFont& font) {
    LineLayout line = layOutLine(m_text, font);
    m_layout = std::move(line.layout);
    m_measures = line.measures;
}

bool CellText::empty() const {
    return m_layout ? m_layout->lineCount() == 0 : m_glyphs.isEmpty();
}

void CellText::draw(QPainter& painter, const QRect& cell, Qt::Alignment alignment) const {
    if (empty())
        return;
    const QRectF r(cell);
    qreal y = 0;
    if (alignment & Qt::AlignBottom)
        y = r.height() - m_measures.height;
    else if (alignment & Qt::AlignVCenter)
        y = (r.height() - m_measures.height) / 2;
    // The clip test takes the natural width, the position the advance.
    const auto offset = [&r, alignment](qreal width) {
        // A line wider than its cell gets a negative offset: 60 pixels right-aligned in 50 start
        // at -10, left of the cell, and the clip below has to cut them.
        if (alignment & Qt::AlignRight)
            return r.width() - width;
        if (alignment & Qt::AlignHCenter)
            return (r.width() - width) / 2;
        return qreal(0);
    };
    const qreal x = offset(m_measures.advance);
    const bool fits = r.contains(
        QRectF(r.x() + offset(m_measures.width), r.y() + y, m_measures.width, m_measures.height));
    if (!fits) {
        painter.save();
        // Intersecting keeps a clip the caller has already set on the painter.
        painter.setClipRect(r, Qt::IntersectClip);
    }
    drawLine(painter, QPointF(r.x() + x, r.y() + y));
    if (!fits)
        painter.restore();
}

void CellText::drawFrom(QPainter& painter, const QPointF& topLeft) const {
    if (!empty())
        drawLine(painter, topLeft);
}

void CellText::drawLine(QPainter& painter, const QPointF& origin) const {
    if (m_layout) {
        m_layout->lineAt(0).draw(&painter, origin);
    } else {
        // A layout cuts the origin to whole 64ths of a pixel, towards zero,
        // and places its glyphs from there; a centred line can start between.
        const auto toFixed = [](qreal v) { return std::trunc(v * 64) / 64; };
        // An origin of 2.51 becomes 160 / 64 = 2.5, so a glyph run lands where the layout would
        // put it.
        painter.drawGlyphRun(QPointF(toFixed(origin.x()), toFixed(origin.y())), m_glyphs);
    }
}

} // namespace zrm
