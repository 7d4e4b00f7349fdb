#include "views/celltext.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zrm {
namespace {

// A printable ASCII character followed by every one, and last: each kerning
// pair and ligature of the font, and the overhang of the last glyph.
QString everyPair(QChar first) {
    QString text;
    for (char16_t second = 0x20; second < 0x7f; ++second)
        text += QString(first) + QChar(second);
    return text + first;
}

// A cell drawn from its shaped text has the pixels QPainter::drawText gives,
// whether shaped by a layout or from the glyphs a PlainShaper knows: the
// alignments of the list, texts that fit, overflow or are empty, a cell at an
// odd place, kerned pairs ("AV", "r."), a ligature ("fi", left to the
// layout), characters outside ASCII, an overhanging last glyph ("mV").
TEST(CellText, DrawsAsDrawTextDoes) {
    const QString texts[] = {QStringLiteral(" 12"),
                             QStringLiteral("-1234.5678 kohm"),
                             QStringLiteral("AC  0L V "),
                             QString::fromUtf8(" 4 \u00b5F"),
                             QStringLiteral("12/13/2026 06:54:31 and a text far wider than its cell"),
                             QString(),
                             QStringLiteral("Average:62936.2978mV"),
                             QStringLiteral("AVAVA Wr. y- Ty"),
                             QStringLiteral("fit fly"),
                             QStringLiteral("  ")};
    const Qt::Alignment alignments[] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter,
                                        Qt::AlignLeft | Qt::AlignTop,
                                        Qt::AlignHCenter | Qt::AlignBottom};
    const QRect cells[] = {QRect(3, 17, 110, 16), QRect(0, 0, 37, 13), QRect(11, 5, 160, 23)};
    QFont font = QApplication::font();
    PlainShaper shaper;
    for (const QString& text : texts)
        for (Qt::Alignment alignment : alignments)
            for (const QRect& cell : cells) {
                QImage expected(200, 50, QImage::Format_ARGB32_Premultiplied);
                expected.fill(Qt::white);
                {
                    QPainter painter(&expected);
                    painter.setFont(font);
                    painter.drawText(cell, static_cast<int>(alignment), text);
                }
                for (const CellText& shaped : {CellText(text, font), CellText(text, font, shaper)}) {
                    QImage drawn(expected.size(), expected.format());
                    drawn.fill(Qt::white);
                    QPainter painter(&drawn);
                    shaped.draw(painter, cell, alignment);
                    painter.end();
                    EXPECT_EQ(drawn, expected)
                        << text.toStdString() << " in " << cell.x() << "," << cell.y() << " "
                        << cell.width() << "x" << cell.height() << " aligned " << alignment;
                }
            }
}

// A label drawn from its top left has the pixels drawText gives it in a box
// it may run past, at the places and in the fonts of the digital display's
// annunciators: fractional places, bold point sizes, letters outside ASCII.
TEST(CellText, DrawsFromATopLeftAsDrawTextDoes) {
    const QString texts[] = {QStringLiteral("HOLD"), QStringLiteral("RS232"),
                             QString::fromUtf8("\u03A9"), QString::fromUtf8("\u00B5"),
                             QStringLiteral("Hz"), QStringLiteral("%"), QString()};
    const QPointF places[] = {QPointF(3, 2), QPointF(101.5, 24.75), QPointF(7.3333, 13.0625),
                              QPointF(0.4, 0.6)};
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    for (double points : {12.0, 12.75, 9.0})
        for (const QString& text : texts)
            for (const QPointF& place : places) {
                font.setPointSizeF(points);
                QImage expected(160, 60, QImage::Format_RGB32);
                expected.fill(QColor(255, 255, 192));
                {
                    QPainter painter(&expected);
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setFont(font);
                    painter.setPen(QColor(0, 0, 255));
                    painter.drawText(QRectF(place, QSizeF(4, 4)),
                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
                }
                QImage drawn(expected.size(), expected.format());
                drawn.fill(QColor(255, 255, 192));
                QPainter painter(&drawn);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QColor(0, 0, 255));
                CellText(text, QFont(font, &drawn)).drawFrom(painter, place);
                painter.end();
                EXPECT_EQ(drawn, expected) << text.toStdString() << " at " << place.x() << ","
                                           << place.y() << " in " << points << " pt";
            }
}

// Shaped from known glyphs, every pair of characters in two fonts draws and
// measures as its layout does.
TEST(CellText, PlainShapingMatchesTheLayout) {
    QFont bold = QApplication::font();
    bold.setPixelSize(17);
    bold.setBold(true);
    const auto drawnIn = [](const CellText& text, const QRect& cell) {
        QImage image(cell.right() + 5, cell.bottom() + 5, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        text.draw(painter, cell, Qt::AlignRight | Qt::AlignVCenter);
        return image;
    };
    // One shaper for both: asked for the second font it starts again.
    PlainShaper shaper;
    for (const QFont& font : {QApplication::font(), bold}) {
        for (char16_t first = 0x20; first < 0x7f; ++first) {
            const QString text = everyPair(QChar(first));
            const CellText laidOut(text, font);
            const CellText shaped(text, font, shaper);
            EXPECT_EQ(shaped.width(), laidOut.width()) << text.toStdString();
            const QRect cell(2, 3, static_cast<int>(laidOut.width()) + 10, 30);
            EXPECT_EQ(drawnIn(shaped, cell), drawnIn(laidOut, cell)) << text.toStdString();
        }
    }
}

} // namespace
} // namespace zrm
