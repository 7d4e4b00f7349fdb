#include "views/celltext.h"

#include <QPainter>
#include <QTextLine>
#include <QTextOption>

namespace zrm {

CellText::CellText(const QString& text, const QFont& font) : m_text(text) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    // The options and positions QPainter::drawText gives a single line.
    QTextOption option;
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        m_width = line.naturalTextWidth();
        m_height = line.height();
    }
    layout->endLayout();
    m_layout = std::move(layout);
}

void CellText::draw(QPainter& painter, const QRect& cell, Qt::Alignment alignment) const {
    if (m_layout->lineCount() == 0)
        return;
    const QRectF r(cell);
    qreal y = 0;
    if (alignment & Qt::AlignBottom)
        y = r.height() - m_height;
    else if (alignment & Qt::AlignVCenter)
        y = (r.height() - m_height) / 2;
    // The clip test takes the natural width, the position the advance.
    const auto offset = [&r, alignment](qreal width) {
        if (alignment & Qt::AlignRight)
            return r.width() - width;
        if (alignment & Qt::AlignHCenter)
            return (r.width() - width) / 2;
        return qreal(0);
    };
    const QTextLine line = m_layout->lineAt(0);
    const qreal x = offset(line.horizontalAdvance());
    const bool fits = r.contains(QRectF(r.x() + offset(m_width), r.y() + y, m_width, m_height));
    if (!fits) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    line.draw(&painter, QPointF(r.x() + x, r.y() + y));
    if (!fits)
        painter.restore();
}

} // namespace zrm
