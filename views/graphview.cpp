/*
 * Works out where the parts of the graph window go and which samples and values a view shows.
 * fitX, zoomAbout and panBy return a new view rather than change the one given, and the latter two
 * hold firstSample between 0 and the sample count. niceRange widens a range of values to round
 * bounds, and sampleUnderPointer goes back from a position to a sample number.
 */
#include "views/graphview.h"

#include <algorithm>
#include <cmath>

namespace zrm {

namespace {

// Distances at the default size that the parts keep when the window grows.
constexpr int kPicLeft = 120, kPicTop = 105;
constexpr int kPicRightGap = kGraphClientWidth - kPicLeft - kGraphPictureWidth;   // 90
constexpr int kPicBottomGap = kGraphClientHeight - kPicTop - kGraphPictureHeight; // 90
constexpr int kBtnSetRightGap = kGraphPictureWidth - 9225; // from its left to pic's right edge
constexpr int kButtonHeight = 225;
constexpr int kButtonGap = 60;
constexpr int kBtnSetWidth = 1065, kBtnFitWidth = 500, kBtnFitYWidth = 600;
constexpr int kReadoutLeft = 1900;

} // namespace

GraphWindowParts graphWindowParts(std::int32_t clientWidth, std::int32_t clientHeight) {
    // Below the minimum size the parts stop shrinking, so their positions stay usable.
    clientWidth = std::max(clientWidth, kGraphMinClientWidth);
    clientHeight = std::max(clientHeight, kGraphMinClientHeight);
    GraphWindowParts parts;
    const int picWidth = clientWidth - kPicLeft - kPicRightGap;
    const int picHeight = clientHeight - kPicTop - kPicBottomGap;
    parts.pic = {kPicLeft, kPicTop, picWidth, picHeight};
    // The buttons are placed from right to left, each from the one before. A picture width of
    // 10635 puts them at 9225, 8665 and 8005, which leaves the readout 6045 twips.
    parts.btnSet = {picWidth - kBtnSetRightGap, 0, kBtnSetWidth, kButtonHeight};
    parts.btnFit = {parts.btnSet.left - kButtonGap - kBtnFitWidth, 0, kBtnFitWidth, kButtonHeight};
    parts.btnFitY = {parts.btnFit.left - kButtonGap - kBtnFitYWidth, 0, kBtnFitYWidth,
                     kButtonHeight};
    parts.readout = {kReadoutLeft, 0, std::max(0, parts.btnFitY.left - kButtonGap - kReadoutLeft),
                     kButtonHeight};
    return parts;
}

GraphXView fitX(std::int64_t count, std::int32_t width, std::int16_t leftMargin) {
    if (count <= 0)
        return {};
    // The ticks end at width - 4 * margin; the axis starts at the margin.
    const double length = static_cast<double>(width) - 5.0 * leftMargin;
    // At width 10635 and margin 100 there are 10135 twips, so 1000 samples get a zoom of 10.135 if
    // the bounds allow it.
    const double zoom = std::clamp(length / static_cast<double>(count), kMinXZoom, kMaxXZoom);
    return {zoom, 0.0};
}

GraphXView zoomAbout(const GraphXView& view, double xTwips, double factor, double xOrigin,
                     std::int64_t count) {
    if (!(factor > 0) || !std::isfinite(factor))
        return view;
    const double anchor = view.firstSample + (xTwips - xOrigin) / view.xZoom;
    GraphXView zoomed;
    zoomed.xZoom = std::clamp(view.xZoom * factor, kMinXZoom, kMaxXZoom);
    const double last = std::max(0.0, static_cast<double>(count));
    // Keeps the sample under the pointer in place: with origin 100, sample 50 lies at 600 for a
    // zoom of 10, and doubling the zoom moves firstSample from 0 to 25. Using the clamped zoom
    // keeps this true at the zoom bounds, though clamping firstSample can shift the sample.
    zoomed.firstSample = std::clamp(anchor - (xTwips - xOrigin) / zoomed.xZoom, 0.0, last);
    return zoomed;
}

GraphXView panBy(const GraphXView& view, double dxTwips, std::int64_t count) {
    GraphXView moved = view;
    const double last = std::max<double>(0.0, static_cast<double>(count));
    // A positive distance moves the curve right and uncovers earlier samples: 200 twips at a zoom
    // of 10 lower firstSample by 20.
    moved.firstSample = std::clamp(view.firstSample - dxTwips / view.xZoom, 0.0, last);
    return moved;
}

SampleSpan visibleSamples(const GraphXView& view, double xOrigin, std::int32_t width,
                          std::int64_t count) {
    SampleSpan span;
    span.first = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(view.firstSample)));
    // A segment is drawn while its left end is left of the picture's edge.
    const double lastStart = view.firstSample + (width - xOrigin) / view.xZoom;
    // The last visible segment starts at floor(lastStart) and ends one sample later. With no
    // samples, first is 1 and last 0, an empty span.
    const double last = std::min<double>(static_cast<double>(count), std::floor(lastStart) + 1);
    span.last = last < 0 ? 0 : static_cast<std::int64_t>(last);
    return span;
}

std::optional<ValueRange> niceRange(const ValueRange& values) {
    double low = values.low, high = values.high;
    if (!std::isfinite(low) || !std::isfinite(high) || low > high)
        return std::nullopt;
    // Equal values would make the logarithm below infinite, so 5 is widened to 4.5 to 5.5, and 0
    // to -1 to 1.
    if (low == high) {
        const double half = low == 0 ? 1.0 : std::fabs(low) * 0.1;
        low -= half;
        high += half;
    }
    // About eight steps across the values.
    const double rough = (high - low) / 8;
    // For 0.3 to 7.2, rough is 0.8625 and power 0.1; the first candidate large enough is 1, which
    // gives 0 to 8.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    ValueRange nice{std::floor(low / step) * step, std::ceil(high / step) * step};
    if (nice.low == nice.high)
        nice.high += step;
    return nice;
}

std::optional<std::int64_t> sampleUnderPointer(const GraphLayout& layout, double xTwips,
                                               std::int64_t count) {
    if (count <= 0 || xTwips < layout.GraphXOrigin || !(layout.GraphXZoom > 0))
        return std::nullopt;
    // Between the axis and sample 1 the pointer picks sample 1, as index 0 holds no sample.
    const double n = std::max(1.0, std::round(layout.sampleAt(xTwips)));
    if (n > static_cast<double>(count))
        return std::nullopt;
    return static_cast<std::int64_t>(n);
}

} // namespace zrm
