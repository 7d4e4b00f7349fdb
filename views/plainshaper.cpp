/*
 * Builds a line of text by adding up advances and kernings measured earlier with QTextLayout.
 * shape looks up each character through glyph and each pair through kerning; both measure on first
 * use and keep the answer until another font is asked for. The first plain glyph sets the raw
 * font, baseline and height for the whole line, so startOver drops it together with both tables.
 * Where a sum could not stand in for a layout, shape returns nothing.
 */
#include "views/plainshaper.h"

#include <QList>
#include <QPointF>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zrm {

LineLayout layOutLine(const QString& text, const QFont& font) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    // Without the cache the layout may drop its shaping at endLayout and have to work it out again
    // for glyphRuns or drawing.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    LineLayout result;
    if (line.isValid()) {
        // Far wider than ordinary text, so the one line created takes all of it without wrapping.
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        result.measures = {line.horizontalAdvance(), line.naturalTextWidth(), line.height()};
    }
    layout->endLayout();
    result.layout = std::move(layout);
    return result;
}

namespace {

// Kerning can be zero or negative, so the marks are values no measurement gives. NaN is unequal
// even to itself: test for it with isnan, not ==.
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
constexpr float kJoined = std::numeric_limits<float>::infinity();

} // namespace

PlainShaper::PlainShaper() : m_kerning(static_cast<std::size_t>(kCount * kCount), kUnknown) {}

void PlainShaper::startOver(const QFont& font) {
    m_font = font;
    m_raw.reset();
    m_glyphs = {};
    std::fill(m_kerning.begin(), m_kerning.end(), kUnknown);
}

// code must lie in the table's range, which shape checks first.
const PlainShaper::Glyph& PlainShaper::glyph(int code) {
    Glyph& g = m_glyphs[static_cast<std::size_t>(code - kFirst)];
    if (g.known)
        return g;
    // Set before measuring, so that a character found not to be plain is not laid out again each
    // time it occurs.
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
    // Counted only for a line's last character; inside a line the next glyph's place depends on
    // the advance alone.
    g.overhang = line.measures.width - line.measures.advance;
    return g;
}

// The table is 95 by 95, a row for each first character: "AB" (65, 66) is at 33 * 95 + 34 = 3169.
float& PlainShaper::kerningEntry(int first, int second) {
    return m_kerning[static_cast<std::size_t>((first - kFirst) * kCount + second - kFirst)];
}

bool PlainShaper::learnKerning(const QString& text) {
    const QList<QGlyphRun> runs = layOutLine(text, m_font).layout->glyphRuns();
    QList<quint32> expected;
    for (const QChar ch : text)
        expected.push_back(glyph(ch.unicode()).index);
    // A joined pair gives fewer glyphs than characters. Nothing is stored then, so the entries
    // keep what they had.
    if (runs.size() != 1 || runs[0].glyphIndexes() != expected)
        return false;
    const QList<QPointF> positions = runs[0].positions();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        const int first = text[i].unicode();
        // Kerning is the step between two glyphs less the first one's advance: a step of 6.5 after
        // an advance of 7 stores -0.5.
        kerningEntry(first, text[i + 1].unicode()) =
            static_cast<float>(positions[i + 1].x() - positions[i].x() - glyph(first).advance);
    }
    return true;
}

std::optional<qreal> PlainShaper::kerning(int first, int second) {
    // The table keeps its size after construction, so this reference stays valid while
    // learnKerning writes the entries, and k then holds the pair's new value.
    float& k = kerningEntry(first, second);
    if (std::isnan(k)) {
        // One layout learns the character's pairs with every plain character,
        // either way round; a row with a pair the font joins is learnt a
        // pair at a time.
        QString row(1, QChar(first));
        for (int other = kFirst; other < kFirst + kCount; ++other)
            if (glyph(other).plain) {
                row += QChar(other);
                row += QChar(first);
            }
        if (!learnKerning(row) && !learnKerning(QString(QChar(first)) + QChar(second)))
            k = kJoined;
    }
    if (std::isinf(k))
        return std::nullopt;
    return k;
}

std::optional<ShapedLine> PlainShaper::shape(const QString& text, const QFont& font) {
    if (font != m_font)
        startOver(font);
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    int previous = 0;
    for (const QChar ch : text) {
        const int code = ch.unicode();
        if (code < kFirst || code >= kFirst + kCount)
            return std::nullopt;
        const Glyph& g = glyph(code);
        if (!g.plain)
            return std::nullopt;
        // 0 can mean "no character yet" because codes below kFirst were turned away above.
        if (previous != 0) {
            const std::optional<qreal> k = kerning(previous, code);
            if (!k)
                return std::nullopt;
            x += *k;
        }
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
    // With advances of 7 and 7, a kerning of -1 and a last overhang of 0.5, the glyphs stand at 0
    // and 6, the advance is 13 and the width 13.5.
    line.measures = {x, x + (previous != 0 ? glyph(previous).overhang : 0), m_height};
    return line;
}

} // namespace zrm
