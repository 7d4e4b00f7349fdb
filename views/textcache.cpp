/*
 * Keeps laid-out texts and their widths so that repeated drawing skips the shaping. Both public
 * calls first go through use(), which empties the cache when the painter's font or its device's
 * resolution or pixel ratio differs from the last call, so an entry always matches the painter it
 * was asked for.
 */
#include "views/textcache.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

namespace zrm {

void TextCache::use(const QPainter& painter) {
    const QPaintDevice& device = *painter.device();
    // m_ratio starts at 0, so the first call falls through and measures.
    if (m_ratio == device.devicePixelRatioF() && m_dpiX == device.logicalDpiX() &&
        m_dpiY == device.logicalDpiY() && m_font == painter.font())
        return;
    m_entries.clear();
    m_font = painter.font();
    m_dpiX = device.logicalDpiX();
    m_dpiY = device.logicalDpiY();
    m_ratio = device.devicePixelRatioF();
    m_lineHeight = QFontMetricsF(m_font, &device).height();
}

// The reference points into the hash: use it before the next call, which may clear or rehash the
// table.
const TextCache::Entry& TextCache::entry(const QString& text, const QPainter& painter) {
    use(painter);
    if (const auto found = m_entries.constFind(text); found != m_entries.cend())
        return *found;
    if (m_entries.size() >= kMaxEntries)
        m_entries.clear();
    Entry entry;
    entry.text.setText(text);
    // Otherwise a text that looks like markup would be laid out as rich text.
    entry.text.setTextFormat(Qt::PlainText);
    entry.width = QFontMetricsF(m_font, painter.device()).horizontalAdvance(text);
    return *m_entries.insert(text, std::move(entry));
}

qreal TextCache::lineHeight(const QPainter& painter) {
    use(painter);
    return m_lineHeight;
}

} // namespace zrm
