#pragma once

#include <span>

namespace zrm {

// A rectangle in screen pixels; right and bottom are one past the last pixel.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
    int x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// Sides of the main window a tool window may open on, in the order tried.
enum class PlacementSide { Right, Below, Left, Above };

// Top left of a tool window's frame of size own: on the first side in order
// where it fits inside the screen's free area without covering the main
// window's frame or another shown tool window (obstacles), aligned with the
// main window's edge, moved along it past an obstacle, or moved out past an
// obstacle that reaches into that side. Where no side has
// room (a small screen), the place on any side, pulled onto the screen, that
// covers the least of keepClear (the main window's buttons and status bar),
// then of the obstacles and the main window.
PixelPoint placeToolWindow(const PixelRect& mainFrame, int ownWidth, int ownHeight,
                           const PixelRect& screen, std::span<const PlacementSide> order,
                           std::span<const PixelRect> obstacles,
                           std::span<const PixelRect> keepClear);

} // namespace zrm
