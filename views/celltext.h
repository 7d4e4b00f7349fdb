#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;

namespace zrm {

// A line of text shaped once and drawn in a cell as QPainter::drawText(rect,
// alignment, text) draws it, to the pixel. Shaping is most of the cost of
// drawing a text; the list redraws the same rows for every new one it shows.
// Copies share the shaped layout.
class CellText {
  public:
    CellText(const QString& text, const QFont& font);

    void draw(QPainter& painter, const QRect& cell, Qt::Alignment alignment) const;
    const QString& text() const { return m_text; }
    // Pixels the text takes.
    qreal width() const { return m_width; }

  private:
    QString m_text;
    std::shared_ptr<const QTextLayout> m_layout;
    qreal m_width = 0;
    qreal m_height = 0;
};

} // namespace zrm
