#pragma once

#include "base/state.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zrm {

// The drawing area of the graph window, in twips. The options dialog sizes the
// vertical zoom for this height before the window has painted.
inline constexpr std::int32_t kGraphPictureWidth = 10635;
inline constexpr std::int32_t kGraphPictureHeight = 2640;

// Margin the options dialog hands to ComputeGraphYZoom after the limits changed.
inline constexpr std::int16_t kGraphOptionsZoomMargin = 250;

// A frame or plot drawing is written as plain lines and texts in twips on a
// surface whose origin is its top left corner, y growing downwards, so that
// the window and the printer draw the same list.
struct GraphLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A text whose top left corner sits at x, y.
struct GraphText {
    double x = 0, y = 0;
    std::string text;
};

struct GraphPoint {
    double x = 0, y = 0;
};

struct GraphFrame {
    // The status bar message when the active limits leave no range; nothing
    // else is drawn then.
    std::string rangeError;
    std::vector<GraphLine> axes; // vertical axis, its arrow head, horizontal axis, its arrow head
    std::vector<GraphLine> ticksBelow; // on the vertical axis, from the base line downwards
    std::vector<GraphLine> ticksAbove; // on the vertical axis, from the base line upwards
    std::vector<GraphLine> ticksAlong; // on the horizontal axis, one every 10 samples
    std::vector<GraphText> labels;     // top limit, base value, then the sample numbers
};

// The range limits of the quantity that unitText names ("V" and "mV" share the
// voltage limits, "C" and "F" the temperature limits); nothing for a text that
// names no quantity. The text is compared as it stands.
struct LimitPair {
    std::int16_t low = 0, high = 0;
};
std::optional<LimitPair> quantityLimits(const Settings& settings, std::string_view unitText);

// Twips per unit of unitText that fit the limits of its quantity into height
// minus margin. GraphYZoom keeps its value when the limits are equal or the
// unit names no quantity.
void ComputeGraphYZoom(Graph& graph, const Settings& settings, std::string_view unitText,
                       std::int32_t height, std::int16_t margin);

// Installs the limits of the quantity UnitText names (blanks around it
// ignored) as the active limits; leaves them when it names none.
void selectLimitsForUnit(const Settings& settings, CurrentReading& reading);

// The axes, ticks and labels of a surface height x width twips for the active
// limits, or only the range error text when low >= high. onScreen non-zero
// gives the window's narrow margins, 0 the printer's. Sets GraphLeftMargin,
// GraphTopMargin, GraphXOrigin, GraphAxisY, GraphBaseValue and GraphYZoom.
GraphFrame DrawGraphFrame(const Settings& settings, const CurrentReading& reading, Graph& graph,
                          std::int32_t height, std::int32_t width, std::int16_t onScreen);

// The status bar text for limits that leave no range, as "Range error: low --
//  0V  high --  0V" shows it.
std::string graphRangeErrorText(std::int32_t low, std::int32_t high, std::string_view unitText);

// The segment from sample n - 1 (at GraphPrevValue) to sample n (at value) on
// a surface width twips wide. Nothing when the segment would start at or
// beyond the right edge (the graph does not scroll) or when either end lies so
// far out that its coordinate cannot be drawn. GraphPrevValue becomes value
// in every case.
std::optional<GraphLine> PlotGraphPoint(Graph& graph, double value, std::int32_t n, double xZoom,
                                        double yZoom, double width);

// A connected piece of the plotted polyline.
using GraphRun = std::vector<GraphPoint>;

// What a repaint plots: samples 1 to count of sampleValues (index 0 unused,
// count cut to the buffer) from value 0 at sample 0, segment by segment as
// PlotGraphPoint decides, joined into runs. Where several points fall into one
// device pixel column (pixelsPerTwip wide; 0 keeps every point) only the first,
// highest, lowest and last of them are kept, which covers the same pixels, so
// a million samples cost a few thousand points. GraphPrevValue is left at the
// last sample, as plotting them one by one leaves it.
std::vector<GraphRun> graphPolyline(Graph& graph, std::span<const double> sampleValues,
                                    std::int32_t count, double xZoom, double yZoom, double width,
                                    double pixelsPerTwip);

} // namespace zrm
