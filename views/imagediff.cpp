#include "views/imagediff.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zrm {

namespace {

constexpr int kTileWidth = 32;
constexpr int kTileHeight = 16;

QRect logical(const QRect& device, qreal ratio) {
    if (ratio == 1)
        return device;
    const int left = static_cast<int>(std::floor(device.left() / ratio));
    const int top = static_cast<int>(std::floor(device.top() / ratio));
    const int right = static_cast<int>(std::ceil((device.right() + 1) / ratio));
    const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

QRegion changedTiles(const QImage& before, const QImage& after, qreal ratio) {
    if (before.size() != after.size() || before.format() != after.format() ||
        before.depth() % 8 != 0)
        return QRegion(logical(after.rect(), ratio));
    const int bytesPerPixel = after.depth() / 8;
    QRegion changed;
    for (int top = 0; top < after.height(); top += kTileHeight) {
        const int rows = std::min(kTileHeight, after.height() - top);
        // Neighbouring changed tiles of a band join into one rectangle.
        int runStart = -1;
        for (int left = 0; runStart >= 0 || left < after.width(); left += kTileWidth) {
            bool differs = false;
            if (left < after.width()) {
                const int width = std::min(kTileWidth, after.width() - left);
                const auto bytes = static_cast<std::size_t>(width * bytesPerPixel);
                for (int y = top; y < top + rows && !differs; ++y)
                    differs =
                        std::memcmp(before.constScanLine(y) + left * bytesPerPixel,
                                    after.constScanLine(y) + left * bytesPerPixel, bytes) != 0;
            }
            if (differs && runStart < 0) {
                runStart = left;
            } else if (!differs && runStart >= 0) {
                const int right = std::min(left, after.width());
                changed += logical(QRect(runStart, top, right - runStart, rows), ratio);
                runStart = -1;
            }
        }
    }
    return changed;
}

} // namespace zrm
