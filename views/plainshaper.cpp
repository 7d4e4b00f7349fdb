#include "views/plainshaper.h"

#include <QList>
#include <QPointF>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <cmath>
#include <limits>

namespace zrm {

LineLayout layOutLine(const QString& text, const QFont& font) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    LineLayout result;
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        result.measures = {line.horizontalAdvance(), line.naturalTextWidth(), line.height()};
    }
    layout->endLayout();
    result.layout = std::move(layout);
    return result;
}

namespace {

constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
constexpr float kJoined = std::numeric_limits<float>::infinity();

} // namespace

PlainShaper::PlainShaper(const QFont& font)
    : m_font(font), m_kerning(static_cast<std::size_t>(kCount * kCount), kUnknown) {}

const PlainShaper::Glyph& PlainShaper::glyph(int code) {
    Glyph& g = m_glyphs[static_cast<std::size_t>(code - kFirst)];
    if (g.known)
        return g;
    g.known = true;
    const LineLayout line = layOutLine(QString(QChar(code)), m_font);
    const QList<QGlyphRun> runs = line.layout->glyphRuns();
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1)
        return g;
    const QGlyphRun& run = runs[0];
    if (!m_raw) {
        m_raw = run.rawFont();
        m_ascent = run.positions()[0].y();
        m_height = line.measures.height;
    } else if (!(run.rawFont() == *m_raw)) {
        return g; // drawn from a fallback font
    }
    g.plain = true;
    g.index = run.glyphIndexes()[0];
    g.advance = line.measures.advance;
    g.overhang = line.measures.width - line.measures.advance;
    return g;
}

std::optional<qreal> PlainShaper::kerning(int first, int second) {
    float& k = m_kerning[static_cast<std::size_t>((first - kFirst) * kCount + second - kFirst)];
    if (std::isnan(k)) {
        const QList<QGlyphRun> runs =
            layOutLine(QString(QChar(first)) + QChar(second), m_font).layout->glyphRuns();
        const QList<quint32> expected{glyph(first).index, glyph(second).index};
        if (runs.size() == 1 && runs[0].glyphIndexes() == expected)
            k = static_cast<float>(runs[0].positions()[1].x() - runs[0].positions()[0].x() -
                                   glyph(first).advance);
        else
            k = kJoined;
    }
    if (std::isinf(k))
        return std::nullopt;
    return k;
}

std::optional<ShapedLine> PlainShaper::shape(const QString& text) {
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    int previous = 0;
    for (const QChar ch : text) {
        const int code = ch.unicode();
        if (code < kFirst || code >= kFirst + kCount || !glyph(code).plain)
            return std::nullopt;
        if (previous != 0) {
            const std::optional<qreal> k = kerning(previous, code);
            if (!k)
                return std::nullopt;
            x += *k;
        }
        const Glyph& g = glyph(code);
        indexes.push_back(g.index);
        positions.push_back(QPointF(x, m_ascent));
        x += g.advance;
        previous = code;
    }
    if (!m_raw) {
        // Nothing shaped yet (an empty text): the line's height still counts.
        glyph('0');
        if (!m_raw)
            return std::nullopt;
    }
    ShapedLine line;
    line.run.setRawFont(*m_raw);
    line.run.setGlyphIndexes(indexes);
    line.run.setPositions(positions);
    line.measures = {x, x + (previous != 0 ? glyph(previous).overhang : 0), m_height};
    return line;
}

} // namespace zrm
