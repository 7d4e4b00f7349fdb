/*
 * Compares two images in horizontal bands of tiles and gathers the tiles that differ into a
 * region. Each band first marks its differing columns in a flag array reused from band to band,
 * then turns each run of marked columns into one rectangle. Rectangles are built in device pixels
 * and scaled by logical() as they join the region.
 */
#include "views/imagediff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zrm {

namespace {

constexpr int kTileWidth = 32;
constexpr int kTileHeight = 16;

// Rounds outward so that no changed pixel is left out: at ratio 1.5, device columns 32 to 63
// become 21 to 42. Neighbouring results may overlap, which the region's union absorbs.
QRect logical(const QRect& device, qreal ratio) {
    if (ratio == 1)
        return device;
    const int left = static_cast<int>(std::floor(device.left() / ratio));
    const int top = static_cast<int>(std::floor(device.top() / ratio));
    // QRect's right and bottom are inclusive, so the edge one past them is scaled and the one
    // taken off again below.
    const int right = static_cast<int>(std::ceil((device.right() + 1) / ratio));
    const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

QRegion changedTiles(const QImage& before, const QImage& after, qreal ratio) {
    // Tiles are found by byte offset, so a pixel must fill whole bytes.
    if (before.size() != after.size() || before.format() != after.format() ||
        before.depth() % 8 != 0)
        return QRegion(logical(after.rect(), ratio));
    const int bytesPerPixel = after.depth() / 8;
    const int columns = (after.width() + kTileWidth - 1) / kTileWidth;
    // Leaves out any padding that ends a scan line.
    const auto rowBytes = static_cast<std::size_t>(after.width() * bytesPerPixel);
    std::vector<char> differs(static_cast<std::size_t>(columns));
    QRegion changed;
    for (int top = 0; top < after.height(); top += kTileHeight) {
        const int rows = std::min(kTileHeight, after.height() - top);
        std::fill(differs.begin(), differs.end(), 0);
        for (int y = top; y < top + rows; ++y) {
            const uchar* const a = before.constScanLine(y);
            const uchar* const b = after.constScanLine(y);
            // Most rows of a redrawn picture are as they were: a row is
            // compared whole before its tiles are.
            if (std::memcmp(a, b, rowBytes) == 0)
                continue;
            for (int column = 0; column < columns; ++column) {
                // A marked tile must be skipped: an equal row further down would clear its flag
                // again.
                if (differs[static_cast<std::size_t>(column)])
                    continue;
                const int left = column * kTileWidth;
                const auto offset = static_cast<std::size_t>(left * bytesPerPixel);
                const auto bytes = static_cast<std::size_t>(
                    std::min(kTileWidth, after.width() - left) * bytesPerPixel);
                differs[static_cast<std::size_t>(column)] =
                    std::memcmp(a + offset, b + offset, bytes) != 0;
            }
        }
        // Neighbouring changed tiles of a band join into one rectangle.
        for (int column = 0; column < columns;) {
            if (!differs[static_cast<std::size_t>(column)]) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < columns && differs[static_cast<std::size_t>(column)])
                ++column;
            const int left = first * kTileWidth;
            // The last tile may be narrower: at width 70 it spans 64 to 69.
            const int right = std::min(column * kTileWidth, after.width());
            changed += logical(QRect(left, top, right - left, rows), ratio);
        }
    }
    return changed;
}

} // namespace zrm
