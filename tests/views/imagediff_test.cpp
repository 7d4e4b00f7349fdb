#include "views/imagediff.h"

#include <QImage>

#include <gtest/gtest.h>

namespace zrm {
namespace {

// A changed pixel marks its tile of 32 by 16; tiles side by side join, the
// ragged last column and row count, and a device pixel ratio halves the
// region. Pictures of another size differ everywhere.
TEST(ChangedTiles, MarksTheTilesWithAChangedPixel) {
    QImage before(70, 40, QImage::Format_RGB32);
    before.fill(Qt::white);
    EXPECT_TRUE(changedTiles(before, before).isEmpty());

    const struct {
        std::vector<QPoint> pixels;
        QRegion tiles;
    } cases[] = {
        {{{0, 0}}, QRegion(0, 0, 32, 16)},
        {{{31, 15}, {32, 15}}, QRegion(0, 0, 64, 16)},
        {{{69, 39}}, QRegion(64, 32, 6, 8)},
        {{{5, 20}, {40, 20}, {66, 39}}, QRegion(0, 16, 64, 16) + QRegion(64, 32, 6, 8)},
    };
    for (const auto& c : cases) {
        QImage after = before.copy();
        for (const QPoint& p : c.pixels)
            after.setPixel(p, qRgb(0, 0, 0));
        EXPECT_EQ(changedTiles(before, after), c.tiles) << c.pixels.front().x();
    }
    QImage after = before.copy();
    after.setPixel(69, 39, qRgb(0, 0, 0));
    EXPECT_EQ(changedTiles(before, after, 2), QRegion(32, 16, 3, 4));
    EXPECT_EQ(changedTiles(before, before.copy(0, 0, 60, 40)), QRegion(0, 0, 60, 40));
}

} // namespace
} // namespace zrm
