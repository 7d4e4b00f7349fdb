#include "views/celltext.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zrm {
namespace {

// A cell drawn from its shaped text has the pixels QPainter::drawText gives:
// the alignments of the list, texts that fit, overflow or are empty, a cell
// at an odd place.
TEST(CellText, DrawsAsDrawTextDoes) {
    const QString texts[] = {QStringLiteral(" 12"),
                             QStringLiteral("-1234.5678 kohm"),
                             QStringLiteral("AC  0L V "),
                             QString::fromUtf8(" 4 \u00b5F"),
                             QStringLiteral("12/13/2026 06:54:31 and a text far wider than its cell"),
                             QString()};
    const Qt::Alignment alignments[] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter,
                                        Qt::AlignLeft | Qt::AlignTop,
                                        Qt::AlignHCenter | Qt::AlignBottom};
    const QRect cells[] = {QRect(3, 17, 110, 16), QRect(0, 0, 37, 13), QRect(11, 5, 160, 23)};
    QFont font = QApplication::font();
    for (const QString& text : texts)
        for (Qt::Alignment alignment : alignments)
            for (const QRect& cell : cells) {
                QImage expected(200, 50, QImage::Format_ARGB32_Premultiplied);
                QImage drawn(expected.size(), expected.format());
                expected.fill(Qt::white);
                drawn.fill(Qt::white);
                {
                    QPainter painter(&expected);
                    painter.setFont(font);
                    painter.drawText(cell, static_cast<int>(alignment), text);
                }
                {
                    QPainter painter(&drawn);
                    CellText(text, font).draw(painter, cell, alignment);
                }
                EXPECT_EQ(drawn, expected) << text.toStdString() << " in " << cell.x() << ","
                                           << cell.y() << " " << cell.width() << "x"
                                           << cell.height() << " aligned " << alignment;
            }
}

} // namespace
} // namespace zrm
