#pragma once

#include <QImage>
#include <QRegion>

namespace zrm {

// Where two pictures of one size and format differ, in tiles of 32 by 16
// device pixels, as a region in the pixels of a widget of device pixel ratio
// ratio. A picture drawn anew for a new scale is sent to the screen where it
// changed, not whole; pictures of another size differ everywhere.
QRegion changedTiles(const QImage& before, const QImage& after, qreal ratio = 1);

} // namespace zrm
