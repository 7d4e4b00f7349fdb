#pragma once

#include "views/graphframe.h"

#include <cstdint>
#include <optional>

namespace zrm {

// A box in twips: left, top, width, height.
struct TwipBox {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TwipBox&) const = default;
};

// Where the graph window's parts sit for a client area of a given size: the
// picture fills it but for the margins it has at the default size, the
// buttons keep their distance from the picture's right edge, the cursor
// readout takes the top row between the top label and the buttons.
struct GraphWindowParts {
    TwipBox pic, btnSet, btnFit, btnFitY, readout; // btn* and readout inside pic
    bool operator==(const GraphWindowParts&) const = default;
};
inline constexpr std::int32_t kGraphClientWidth = 10845;
inline constexpr std::int32_t kGraphClientHeight = 2835;
// Below this the axes and buttons no longer fit.
inline constexpr std::int32_t kGraphMinClientWidth = 6000;
inline constexpr std::int32_t kGraphMinClientHeight = 1500;
GraphWindowParts graphWindowParts(std::int32_t clientWidth, std::int32_t clientHeight);

// The horizontal view: twips per sample and the sample at the vertical axis.
struct GraphXView {
    double xZoom = 10.0;
    double firstSample = 0.0;
    bool operator==(const GraphXView&) const = default;
};

// Zooms beyond these show nothing useful: 100,000 samples per twip (ten
// million in a narrow window) and one sample across a wide window.
inline constexpr double kMinXZoom = 1e-5;
inline constexpr double kMaxXZoom = 20000.0;

// Fit: samples 1..count from the axis to the last tick position of a picture
// width twips wide with the given left margin; the start-up view when there
// are no samples.
GraphXView fitX(std::int64_t count, std::int32_t width, std::int16_t leftMargin);

// The zoom times factor with the sample under xTwips kept under it; the zoom
// stays within its bounds and the view starts between sample 0 and the last.
GraphXView zoomAbout(const GraphXView& view, double xTwips, double factor, double xOrigin,
                     std::int64_t count);

// The view moved right by dxTwips (content follows the pointer); it starts no
// earlier than sample 0 and no later than the last sample.
GraphXView panBy(const GraphXView& view, double dxTwips, std::int64_t count);

// The samples a picture width twips wide shows from firstSample on, 1 to
// count at most; first > last when none.
struct SampleSpan {
    std::int64_t first = 1, last = 0;
};
SampleSpan visibleSamples(const GraphXView& view, double xOrigin, std::int32_t width,
                          std::int64_t count);

// Fit Y: a range with round ends (steps of 1, 2 or 5 times a power of ten)
// around low..high with a few steps in it; a single value gets a range
// around it. Nothing for an empty or non-finite range.
std::optional<ValueRange> niceRange(const ValueRange& values);

// The sample under the pointer at xTwips: the nearest of 1..count, nothing
// when the pointer is left of the vertical axis or right of the last sample.
std::optional<std::int64_t> sampleUnderPointer(const GraphLayout& layout, double xTwips,
                                               std::int64_t count);

} // namespace zrm
