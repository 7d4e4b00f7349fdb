#pragma once

#include "meter/meterstate.h"

#include <cstdint>
#include <functional>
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
    bool operator==(const GraphLine&) const = default;
};

// A text whose top left corner sits at x, y; or, bottomUp, its bottom left.
struct GraphText {
    double x = 0, y = 0;
    std::string text;
    bool bottomUp = false;
    bool operator==(const GraphText&) const = default;
};

struct GraphPoint {
    double x = 0, y = 0;
};

// Where a frame puts things on one surface: the window keeps its own, a
// printout computes its own, so drawing never changes the shared state.
struct GraphLayout {
    // Chosen before the frame is computed: twips per sample and the sample
    // number (possibly fractional) that sits on the vertical axis.
    double GraphXZoom = 10.0;
    double firstSample = 0.0;

    // Set by DrawGraphFrame.
    std::int16_t GraphTopMargin = 0, GraphLeftMargin = 0;
    std::int16_t GraphXOrigin = 100; // x of firstSample
    std::int16_t GraphAxisY = 0;     // y of the horizontal axis
    double GraphBaseValue = 0.0;     // the value on the horizontal axis
    double GraphYZoom = 10.0;        // twips per unit of UnitText; kept when it cannot be computed
    double low = 0.0, high = 0.0;    // the vertical range the frame shows
    std::int32_t width = 0, height = 0;
    bool drawn = false; // false after a range error

    double x(double n) const { return GraphXOrigin + (n - firstSample) * GraphXZoom; }
    double y(double value) const { return GraphAxisY - (value - GraphBaseValue) * GraphYZoom; }
    // The sample number at x, fractional.
    double sampleAt(double xTwips) const {
        return firstSample + (xTwips - GraphXOrigin) / GraphXZoom;
    }

    bool operator==(const GraphLayout&) const = default;
};

// A closed range of values; low > high when it holds none.
struct ValueRange {
    double low = 0.0, high = 0.0;
    bool operator==(const ValueRange&) const = default;
};

struct GraphFrame {
    // The status bar message when the active limits leave no range; nothing
    // else is drawn then.
    std::string rangeError;
    std::vector<GraphLine> axes; // vertical axis, its arrow head, horizontal axis, its arrow head
    std::vector<GraphLine> ticksBelow; // on the vertical axis, from the base line downwards
    std::vector<GraphLine> ticksAbove; // on the vertical axis, from the base line upwards
    std::vector<GraphLine> ticksAlong; // on the horizontal axis, one every 10 samples
    // Top limit, base value, the low limit where the range crosses zero, then
    // the sample numbers.
    std::vector<GraphText> labels;
    bool operator==(const GraphFrame&) const = default;
};

// The range limits of the quantity that unitText names ("V" and "mV" share the
// voltage limits, "C" and "F" the temperature limits); nothing for a text that
// names no quantity. The text is compared as it stands.
struct LimitPair {
    std::int16_t low = 0, high = 0;
    bool operator==(const LimitPair&) const = default;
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
// limits, or only the range error text when low >= high. With fitRange (Fit
// Y) that range replaces the limits and there is no range error. onScreen
// non-zero gives the window's narrow margins, 0 the printer's. Fills the
// layout's frame fields from its GraphXZoom and firstSample. Ticks are never
// closer than kMinTickSpacing: along the x axis one every 10 samples at the
// usual zooms, every 1, 2, 5, 20, 50, 100, ... samples beyond them; on the y
// axis only every 5th, 10th, 50th, ... of the 20 steps of the range. The
// sample numbers label long ticks on round numbers of samples (1, 2 or 5
// times a power of ten) at least kMinLabelSpacing apart: every 100 samples
// at the start-up zoom, and a view zoomed in between them still has some.
// A range across zero has its low limit labelled at the bottom, as the high
// one is at the top.
GraphFrame DrawGraphFrame(const Settings& settings, const CurrentReading& reading,
                          GraphLayout& layout, std::int32_t height, std::int32_t width,
                          std::int16_t onScreen, const std::optional<ValueRange>& fitRange = {});

// Ticks closer than this (twips; 5 pixels at 96 dpi) would blur into a bar.
inline constexpr double kMinTickSpacing = 75.0;
// Sample numbers closer than this (twips) would run into each other.
inline constexpr double kMinLabelSpacing = 1000.0;

// The size of a label's text on a surface, in twips.
struct TextSize {
    double width = 0, height = 0;
};
// The labels in their order, less each one that would print over one kept
// before it (a panned sample number over the base value): the limits and the
// base value come first and stay.
std::vector<GraphText> labelsApart(const std::vector<GraphText>& labels,
                                   const std::function<TextSize(const std::string&)>& sizeOf);

// The status bar text for limits that leave no range, as "Range error: low --
//  0V  high --  0V" shows it.
std::string graphRangeErrorText(std::int32_t low, std::int32_t high, std::string_view unitText);

// The segment from sample n - 1 (at GraphPrevValue) to sample n (at value) in
// the layout. Nothing for the first sample, which has no sample before it,
// when the segment would start at or beyond the right edge (the graph does
// not scroll) or when either end lies so far out that its coordinate cannot be
// drawn. GraphPrevValue becomes value in every case.
std::optional<GraphLine> PlotGraphPoint(Graph& graph, const GraphLayout& layout, double value,
                                        std::int32_t n);

// A connected piece of the plotted polyline.
using GraphRun = std::vector<GraphPoint>;

class SampleSummary;

// What a repaint plots: samples 1 to count of sampleValues (index 0 unused,
// count cut to the buffer), as PlotGraphPoint draws them one by one, joined
// into runs, from the first sample left of the vertical axis on. Where
// samples are closer than a device pixel (pixelsPerTwip; 0 draws every
// segment) each pixel column is drawn from the summary's lowest and highest
// sample of the column with the first and last of them, which covers the
// same pixels: the cost follows the width, not the samples. The summary must
// hold the samples.
std::vector<GraphRun> graphPolyline(const GraphLayout& layout, std::span<const double> sampleValues,
                                    std::int32_t count, double pixelsPerTwip,
                                    const SampleSummary* summary = nullptr);

} // namespace zrm
