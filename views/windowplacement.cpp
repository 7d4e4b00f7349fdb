/*
 * Finds a place for a tool window in two passes over the same candidates. The first takes the
 * first candidate, in side order, that is wholly on the screen and covers nothing. If there is
 * none, the second pulls every candidate onto the screen and keeps the one with the lowest cost.
 */
#include "views/windowplacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace zrm {

namespace {

// The shared area in pixels, 0 for rectangles that only touch, as right and bottom are exclusive.
// Both signs are tested because two negative extents would multiply to a positive area.
std::int64_t overlap(const PixelRect& a, const PixelRect& b) {
    const std::int64_t w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const std::int64_t h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

bool inside(const PixelRect& r, const PixelRect& screen) {
    return r.x >= screen.x && r.y >= screen.y && r.right() <= screen.right() &&
           r.bottom() <= screen.bottom();
}

// Slides a span into the area: start 1800, length 300 in 0 to 1920 gives 1620. The outer max makes
// a span longer than the area begin at areaStart and stick out at the far end.
int pulled(int start, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

// Places on one side: along it from the main window's edge, then just past
// each obstacle; then past a window that reaches into that side.
std::vector<PixelRect> candidates(PlacementSide side, const PixelRect& main, int w, int h,
                                  std::span<const PixelRect> obstacles) {
    std::vector<PixelRect> out;
    const bool vertical = side == PlacementSide::Right || side == PlacementSide::Left;
    // The fixed coordinate, touching the main window's edge. With main at x 100, 800 wide, and w
    // 200, Right gives 900 and Left gives -100.
    int across = 0;
    switch (side) {
    case PlacementSide::Right:
        across = main.right();
        break;
    case PlacementSide::Left:
        across = main.x - w;
        break;
    case PlacementSide::Below:
        across = main.bottom();
        break;
    case PlacementSide::Above:
        across = main.y - h;
        break;
    }
    auto at = [&](int along) {
        return vertical ? PixelRect{across, along, w, h} : PixelRect{along, across, w, h};
    };
    out.push_back(at(vertical ? main.y : main.x));
    for (const PixelRect& o : obstacles)
        out.push_back(at(vertical ? o.bottom() : o.right()));
    // Past a window that reaches into this side.
    for (const PixelRect& o : obstacles) {
        // With main ending at 700 and an obstacle at 850, Below also offers y 850.
        if (side == PlacementSide::Below && o.bottom() > main.bottom())
            out.push_back({main.x, o.bottom(), w, h});
        if (side == PlacementSide::Right && o.right() > main.right())
            out.push_back({o.right(), main.y, w, h});
    }
    return out;
}

} // namespace

PixelPoint placeToolWindow(const PixelRect& mainFrame, int ownWidth, int ownHeight,
                           const PixelRect& screen, std::span<const PlacementSide> order,
                           std::span<const PixelRect> obstacles,
                           std::span<const PixelRect> keepClear) {
    auto covers = [&](const PixelRect& r) {
        if (overlap(r, mainFrame) > 0)
            return true;
        return std::any_of(obstacles.begin(), obstacles.end(),
                           [&](const PixelRect& o) { return overlap(r, o) > 0; });
    };
    for (PlacementSide side : order) {
        for (PixelRect r : candidates(side, mainFrame, ownWidth, ownHeight, obstacles)) {
            // Along the side the window may slide to stay on the screen.
            const bool vertical = side == PlacementSide::Right || side == PlacementSide::Left;
            // Only the coordinate along the side moves; pulling the other would push the window
            // over the main one. The slide can bring it onto an obstacle, so covers() is asked
            // afterwards.
            if (vertical)
                r.y = pulled(r.y, r.height, screen.y, screen.height);
            else
                r.x = pulled(r.x, r.width, screen.x, screen.width);
            if (inside(r, screen) && !covers(r))
                return {r.x, r.y};
        }
    }

    // No free place: the least harm, on the screen.
    struct Cost {
        // The defaulted comparison goes in member order: one pixel less of kept outweighs any
        // amount of others.
        std::int64_t kept = 0, others = 0;
        auto operator<=>(const Cost&) const = default;
    };
    // The answer when order is empty: the screen's top left corner.
    PixelRect best{screen.x, screen.y, ownWidth, ownHeight};
    Cost bestCost{std::numeric_limits<std::int64_t>::max(), 0};
    for (PlacementSide side : order) {
        for (PixelRect r : candidates(side, mainFrame, ownWidth, ownHeight, obstacles)) {
            // Here both coordinates are pulled, so the window may now overlap the main one, which
            // the cost counts.
            r.x = pulled(r.x, r.width, screen.x, screen.width);
            r.y = pulled(r.y, r.height, screen.y, screen.height);
            Cost cost;
            for (const PixelRect& k : keepClear)
                cost.kept += overlap(r, k);
            cost.others = overlap(r, mainFrame);
            for (const PixelRect& o : obstacles)
                cost.others += overlap(r, o);
            // Strictly less, so of equal costs the earlier side and candidate win.
            if (cost < bestCost) {
                bestCost = cost;
                best = r;
            }
        }
    }
    return {best.x, best.y};
}

} // namespace zrm
