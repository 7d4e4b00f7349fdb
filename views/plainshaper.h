#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace zrm {

// What a one-line text layout reports for its line: the advance that aligning
// it takes, the natural width (the advance and any overhang of the last glyph)
// and the height.
struct LineMeasures {
    qreal advance = 0;
    qreal width = 0;
    qreal height = 0;
};

// One line of text laid out with the options and positions QPainter::drawText
// gives a single line.
struct LineLayout {
    std::shared_ptr<const QTextLayout> layout;
    LineMeasures measures;
};
LineLayout layOutLine(const QString& text, const QFont& font);

// A line of glyphs on its baseline, placed as in its LineLayout.
struct ShapedLine {
    QGlyphRun run;
    LineMeasures measures;
};

// Shapes plain text (printable ASCII) in one font as a text layout shapes it,
// without one: each character's glyph and advance and its kerning with every
// other are taken from a layout once, the first time they occur, and a line
// is then their sum. The readings, times and statistics the program shows are
// made of a few dozen characters; a layout per text spends most of a
// repaint's time finding the same glyphs again. A pair the font joins into one
// glyph (a ligature such as "fi") or a character from another font is left to
// the layout. Asked for another font, it starts learning again.
class PlainShaper {
  public:
    PlainShaper();

    // The line for text in font, or none for a text only a layout shapes
    // right.
    std::optional<ShapedLine> shape(const QString& text, const QFont& font);

  private:
    static constexpr int kFirst = 0x20;
    static constexpr int kCount = 0x7f - kFirst;

    struct Glyph {
        bool known = false;
        bool plain = false;
        quint32 index = 0;
        qreal advance = 0;
        qreal overhang = 0;
    };
    void startOver(const QFont& font);
    const Glyph& glyph(int code);
    // Kerning between two plain characters, or none when the font joins them.
    std::optional<qreal> kerning(int first, int second);
    float& kerningEntry(int first, int second);
    // Takes the kerning of each pair in text from its layout; false when the
    // layout's glyphs are not the characters' own.
    bool learnKerning(const QString& text);

    QFont m_font;
    std::optional<QRawFont> m_raw;
    qreal m_ascent = 0;
    qreal m_height = 0;
    std::array<Glyph, kCount> m_glyphs;
    // By first and second character; NaN until asked, infinite for a pair the
    // font joins.
    std::vector<float> m_kerning;
};

} // namespace zrm
