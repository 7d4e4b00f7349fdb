#include "views/canvas.h"
#include "views/textcache.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zrm {
namespace {

struct Printed {
    QImage image;
    std::vector<double> positions; // where each print left the position
};

// Prints the texts one after another across lines of a picture, at the
// fractions of a pixel that twips give, with or without a cache.
Printed print(const std::vector<QString>& texts, const QFont& font, qreal ratio, TextCache* cache) {
    Printed printed{QImage(QSize(260, 120) * ratio, QImage::Format_ARGB32_Premultiplied), {}};
    printed.image.setDevicePixelRatio(ratio);
    printed.image.fill(QColor(250, 245, 230));
    QPainter painter(&printed.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    const double scale = Canvas::pixelsPerTwip(printed.image);
    Canvas canvas(painter, scale, 260 / scale, 120 / scale, Qt::white, QColor(20, 40, 160));
    canvas.setTextCache(cache);
    canvas.moveTo(37, 23);
    for (const QString& text : texts) {
        canvas.print(text, text.endsWith(QLatin1Char(' ')));
        printed.positions.push_back(canvas.currentX());
        printed.positions.push_back(canvas.currentY());
        canvas.moveTo(canvas.currentX() + 7, canvas.currentY() + 3);
    }
    return printed;
}

// Through the cache a text looks, measures and moves the position as printed
// afresh, to the pixel: the first time, from the cache, after a change of
// font and on a surface of another pixel ratio.
TEST(TextCache, PrintsAsTextPrintedAfresh) {
    const std::vector<QString> texts = {QStringLiteral("-12.5 "), QStringLiteral("mV"),
                                        QStringLiteral("0 "),     QStringLiteral("µA"),
                                        QStringLiteral("°C"),     QStringLiteral("Wave AV "),
                                        QStringLiteral("-12.5 "), QStringLiteral("www.x.org")};
    QFont small(QStringLiteral("Liberation Sans"));
    small.setPointSizeF(8);
    QFont large = small;
    large.setPointSizeF(11);

    TextCache cache;
    for (const QFont& font : {small, small, large, small})
        for (const qreal ratio : {1.0, 2.0}) {
            const Printed fresh = print(texts, font, ratio, nullptr);
            const Printed cached = print(texts, font, ratio, &cache);
            EXPECT_EQ(cached.image, fresh.image) << font.pointSizeF() << " " << ratio;
            EXPECT_EQ(cached.positions, fresh.positions) << font.pointSizeF() << " " << ratio;
        }
}

} // namespace
} // namespace zrm
