#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

class QPainter;

namespace zrm {

// Texts a view draws again and again, each laid out once: the numbers and
// unit of a scale come back with later scales, and shaping them is most of
// the cost of drawing a new one. It holds the texts of one font on one kind
// of surface (resolution and pixel ratio); asked for another, it starts
// afresh.
class TextCache {
  public:
    struct Entry {
        QStaticText text;
        qreal width = 0; // device-independent pixels, as QFontMetricsF measures
    };

    // The text in the painter's font, for its device.
    const Entry& entry(const QString& text, const QPainter& painter);
    // The line height of the painter's font.
    qreal lineHeight(const QPainter& painter);

  private:
    void use(const QPainter& painter);

    // A view's labels are few; texts without end (the graph's times) are
    // let go now and then.
    static constexpr qsizetype kMaxEntries = 512;

    QFont m_font;
    int m_dpiX = 0;
    int m_dpiY = 0;
    qreal m_ratio = 0;
    qreal m_lineHeight = 0;
    QHash<QString, Entry> m_entries;
};

} // namespace zrm
