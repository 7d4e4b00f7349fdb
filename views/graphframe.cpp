/*
 * Turns a value range and a buffer of samples into plain lines, texts and polylines in twips,
 * without touching a painter. DrawGraphFrame has to run before any plotting: it fills the layout
 * with the margins, the axis position and the vertical zoom, which the plotting code reads back
 * through layout.x and layout.y. PlotGraphPoint yields one segment per call and carries the
 * previous value in Graph, while graphPolyline rebuilds the curve from the buffer, sample by
 * sample or one pixel column at a time. Both give nothing for a layout whose drawn flag is false.
 */
#include "views/graphframe.h"

#include "base/numbertext.h"
#include "base/quantities.h"
#include "base/trim.h"
#include "views/samplesummary.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zrm {

namespace {

// A zoom that packs ticks tighter than a twip would otherwise make millions
// of them (or never finish for a zoom of zero); past this many per row the
// axis is solid anyway.
constexpr int kMaxTicks = 10000;

// Coordinates from this size on cannot be drawn.
constexpr double kCoordinateLimit = 2147483647.0;

// A number printed on a drawing surface: blank or minus sign, digits, blank.
std::string printedNumber(double value) {
    return numberText(value) + " ";
}

// 2.5 becomes 2 and 3.5 becomes 4. The clamp comes before the cast because casting a double
// outside the 16-bit range is undefined, and NaN, which a clamp would let through, becomes 0.
std::int16_t toInt16HalfEven(double value) {
    if (std::isnan(value))
        return 0;
    const double whole = std::nearbyint(value); // the default rounding mode sends halves to even
    return static_cast<std::int16_t>(std::clamp(whole, -32768.0, 32767.0));
}

// The product can overflow to infinity, and a NaN sample stays NaN; isfinite turns both away
// before the size is compared.
bool drawable(double value, double yZoom, double axisY) {
    const double coordinate = value * yZoom + axisY;
    return std::isfinite(coordinate) && std::fabs(coordinate) < kCoordinateLimit;
}

// Far beyond any surface; a column's ends are cut to it so that huge but
// plottable values stay clear of the painter's integer limits.
constexpr double kColumnYLimit = 1e7;

// The x tick step in samples: 10 at the usual zooms, as the frame has always
// been drawn, else the nearest of 1, 2, 5, 20, 50, 100, ... that keeps ticks
// kMinTickSpacing apart without leaving the axis bare.
double xTickStep(double xZoom) {
    constexpr double kMaxUsualSpacing = 150 * 10.0; // 10 samples at a zoom of 150
    // Zooms from 7.5 to 150 twips per sample end here, as ten samples then span 75 to 1500 twips.
    if (10 * xZoom >= kMinTickSpacing && 10 * xZoom <= kMaxUsualSpacing)
        return 10;
    // Zoomed in, the largest step that fits wins: at 200 twips per sample 5 samples span 1000 and
    // are taken, at 400 they span 2000 and the step falls to 2.
    if (10 * xZoom > kMaxUsualSpacing) {
        for (double step : {5.0, 2.0, 1.0})
            if (step * xZoom <= kMaxUsualSpacing)
                return step;
        // Above 1500 twips per sample even single samples are wide apart, but ticks stand on whole
        // samples.
        return 1;
    }
    // At a zoom of 1 the steps 20 and 50 are too tight and 100 is returned. The bound of 1e15 ends
    // the loop for a zoom so small that no sensible step reaches the spacing.
    for (double power = 10;; power *= 10)
        for (double m : {2.0, 5.0, 10.0})
            if (m * power * xZoom >= kMinTickSpacing || m * power >= 1e15)
                return m * power;
}

// The samples between labelled ticks: the first round number of samples
// (1, 2 or 5 times a power of ten) that is a multiple of the tick step and
// puts labels kMinLabelSpacing apart.
double xLabelStep(double tickStep, double xZoom) {
    // At a zoom of 10 the tick step is 10, so 1, 2 and 5 are skipped, 10, 20 and 50 put labels too
    // close together, and 100 gives exactly 1000 twips.
    for (double power = 1;; power *= 10)
        for (double m : {1.0, 2.0, 5.0}) {
            const double step = m * power;
            // Labels are set at ticks, so a step that is no multiple would miss some of its own
            // numbers: with ticks every 20, a label step of 50 would show up just at 100, 200 and
            // so on.
            if (step < tickStep || std::fmod(step, tickStep) != 0)
                continue;
            if (step * xZoom >= kMinLabelSpacing || step >= 1e15)
                return step;
        }
}

// Multiples of the 20 y steps that keep ticks apart: every step, then every
// 5th, 10th, 50th, 100th, ...
int yTickEvery(double step) {
    int every = 1;
    // The factors 5 and 2 alternate, giving 1, 5, 10, 50, 100. A step of 10 twips passes 5 (50
    // twips) and stops at 10 (100 twips). The second bound stops a tiny step at 100000000, which
    // still fits an int.
    for (int m = 5; every * step < kMinTickSpacing && every < 100000000; m = (m == 5 ? 2 : 5))
        every *= m;
    return every;
}

} // namespace

std::optional<LimitPair> quantityLimits(const Settings& s, std::string_view unit) {
    const std::optional<Quantity> quantity = quantityOfReadingUnit(unit);
    if (!quantity)
        return std::nullopt;
    const QuantitySettings& own = s.of(*quantity);
    return LimitPair{own.LimitLow, own.LimitHigh};
}

void ComputeGraphYZoom(Graph& graph, const Settings& settings, std::string_view unitText,
                       std::int32_t height, std::int16_t margin) {
    const auto limits = quantityLimits(settings, unitText);
    // Equal limits would divide by zero below; returning leaves the caller's zoom in place.
    if (!limits || limits->low == limits->high)
        return;
    graph.GraphYZoom =
        (static_cast<double>(height) - margin) / (static_cast<double>(limits->high) - limits->low);
}

void selectLimitsForUnit(const Settings& settings, CurrentReading& reading) {
    // quantityLimits compares the text as it stands, so a padded unit has to be trimmed before the
    // lookup.
    if (const auto limits = quantityLimits(settings, std::string(trimSpaces(reading.UnitText)))) {
        reading.ActiveLimitLow = limits->low;
        reading.ActiveLimitHigh = limits->high;
    }
}

// The two blanks before a non-negative number come from here and from numberText, which puts a
// blank where a minus sign would stand.
std::string graphRangeErrorText(std::int32_t low, std::int32_t high, std::string_view unitText) {
    std::string text = "Range error: low -- " + numberText(low);
    text += unitText;
    text += "  high -- " + numberText(high);
    text += unitText;
    return text;
}

GraphFrame DrawGraphFrame(const Settings& settings, const CurrentReading& reading,
                          GraphLayout& layout, std::int32_t height, std::int32_t width,
                          std::int16_t onScreen, const std::optional<ValueRange>& fitRange) {
    GraphFrame frame;
    const double low = fitRange ? fitRange->low : reading.ActiveLimitLow;
    const double high = fitRange ? fitRange->high : reading.ActiveLimitHigh;
    layout.width = width;
    layout.height = height;
    // Written as a negation so that a NaN bound is refused along with equal or reversed ones.
    // Width and height are already stored by then, but the margins and zooms keep their earlier
    // values.
    if (!(low < high)) {
        frame.rangeError =
            graphRangeErrorText(reading.ActiveLimitLow, reading.ActiveLimitHigh, reading.UnitText);
        layout.drawn = false;
        return frame;
    }
    layout.drawn = true;
    layout.low = low;
    layout.high = high;

    const std::int16_t m = onScreen != 0 ? 50 : 250;
    layout.GraphLeftMargin = onScreen != 0 ? 100 : 500;
    layout.GraphXOrigin = layout.GraphLeftMargin;
    layout.GraphTopMargin = m;
    // A range across zero, such as -10 to 10, has its axis at 0. Otherwise the axis sits at the
    // low end: 0 for 0 to 10, -20 for -20 to -5.
    layout.GraphBaseValue = low * high < 0 ? 0.0 : low;

    const double h = height;
    // The share of the range above the base value: 1 when the base is the low limit, 0.5 for -10
    // to 10. On screen at height 2640 those two put the axis at 2390 and 1270. The high case keeps
    // 5 * m free below the axis, because the sample numbers hang beneath it.
    const double r = (high - layout.GraphBaseValue) / (high - low);
    std::int16_t zoomMargin;
    if (r <= 0.9) {
        layout.GraphAxisY = toInt16HalfEven((h - 2 * m) * r);
        zoomMargin = static_cast<std::int16_t>(5 * m);
    } else {
        layout.GraphAxisY = toInt16HalfEven((h - 5 * m) * r);
        zoomMargin = static_cast<std::int16_t>(8 * m);
    }
    // The settings know nothing of a fitted range, so its zoom is worked out here instead of in
    // ComputeGraphYZoom.
    if (fitRange) {
        layout.GraphYZoom = (h - zoomMargin) / (high - low);
    } else {
        // A temporary Graph carries the zoom in and out, so the shared one is not changed. If the
        // unit names no quantity, the layout gets its own old zoom back.
        Graph zoom;
        zoom.GraphYZoom = layout.GraphYZoom;
        ComputeGraphYZoom(zoom, settings, reading.UnitText, height, zoomMargin);
        layout.GraphYZoom = zoom.GraphYZoom;
    }

    const double left = layout.GraphLeftMargin;
    const double axisY = layout.GraphAxisY;
    frame.axes.push_back({left, double(m), left, h - 2 * m});
    frame.axes.push_back({left, double(m), left - 50, double(m) + 50});
    frame.axes.push_back({left, double(m), left + 50, double(m) + 50});

    frame.labels.push_back({left, 0, "  " + printedNumber(high) + reading.UnitText});
    frame.labels.push_back(
        {left, axisY, "  " + printedNumber(layout.GraphBaseValue) + reading.UnitText});
    // When the base value is the low limit, the label just added shows it already.
    if (layout.GraphBaseValue != low)
        frame.labels.push_back({left, h, "  " + printedNumber(low) + reading.UnitText, true});

    // One twentieth of the range in twips: 0 to 10 at 224 twips per unit gives 112. A zero,
    // negative or non-finite result draws no ticks on this axis.
    const double step = (high - low) / 20 * layout.GraphYZoom;
    if (std::isfinite(step) && step > 0) {
        // Counted in 64 bits: a huge every times the tick count overflows an int.
        const std::int64_t every = yTickEvery(step);
        // The number i counts steps of the range, not drawn ticks, so long ticks keep their values
        // when others are thinned out. Once every is 5 or more, all of them are long.
        auto tick = [left](std::int64_t i, double y) {
            return GraphLine{left, y, left + (i % 5 == 0 ? 80.0 : 50.0), y};
        };
        // Counting begins at every, not 0, since the horizontal axis already marks the base value.
        // Each position is multiplied out from the axis, so rounding errors do not add up.
        for (std::int64_t i = every, n = 0; n < kMaxTicks && axisY + i * step < h - m;
             i += every, ++n)
            frame.ticksBelow.push_back(tick(i, axisY + static_cast<double>(i) * step));
        for (std::int64_t i = every, n = 0; n < kMaxTicks && axisY - i * step > m; i += every, ++n)
            frame.ticksAbove.push_back(tick(i, axisY - static_cast<double>(i) * step));
    }

    const double axisEnd = static_cast<double>(width) - 2 * left;
    frame.axes.push_back({left, axisY, axisEnd, axisY});
    frame.axes.push_back({axisEnd, axisY, axisEnd - m, axisY - 50});
    frame.axes.push_back({axisEnd, axisY, axisEnd - m, axisY + 50});

    // Stops the ticks before the arrow head, which reaches back m from the axis end, while this
    // lies 2 * left short of it.
    const double tickEnd = static_cast<double>(width) - 4 * left;
    const double xZoom = layout.GraphXZoom;
    // A negative or non-finite firstSample counts as 0 for the ticks.
    const double first = std::isfinite(layout.firstSample) ? std::max(0.0, layout.firstSample) : 0;
    if (std::isfinite(xZoom) && xZoom > 0) {
        const double every = xTickStep(xZoom);
        const double labelEvery = xLabelStep(every, xZoom);
        // Ticks sit on multiples of the step, right of the vertical axis.
        for (double k = std::floor(first / every) + 1, n = 0; n < kMaxTicks; ++k, ++n) {
            const double sample = k * every;
            const double x = left + (sample - first) * xZoom;
            if (!(x < tickEnd))
                break;
            // Rounding can put the first tick on the vertical axis itself.
            if (x <= left)
                continue;
            // Both operands are whole numbers held in doubles, so comparing the remainder with
            // zero is reliable.
            if (std::fmod(sample, labelEvery) == 0) {
                frame.ticksAlong.push_back({x, axisY, x, axisY - 80});
                frame.labels.push_back({x - 150, axisY, printedNumber(sample)});
            } else {
                frame.ticksAlong.push_back({x, axisY, x, axisY - 50});
            }
        }
    }
    return frame;
}

std::vector<GraphText> labelsApart(const std::vector<GraphText>& labels,
                                   const std::function<TextSize(const std::string&)>& sizeOf) {
    struct Box {
        double left, top, right, bottom;
    };
    std::vector<Box> kept;
    std::vector<GraphText> apart;
    // Order is priority: each label is tested against those already kept, so a dropped label does
    // not block later ones.
    for (const GraphText& label : labels) {
        const TextSize size = sizeOf(label.text);
        // Boxes are compared by their top edge, so a label placed by its bottom is converted
        // first.
        const double top = label.bottomUp ? label.y - size.height : label.y;
        const Box box{label.x, top, label.x + size.width, top + size.height};
        // The comparisons are strict: boxes that merely touch, one ending at 100 where the next
        // begins, both stay.
        const bool overprints = std::any_of(kept.begin(), kept.end(), [&box](const Box& other) {
            return box.left < other.right && other.left < box.right && box.top < other.bottom &&
                   other.top < box.bottom;
        });
        if (overprints)
            continue;
        kept.push_back(box);
        apart.push_back(label);
    }
    return apart;
}

std::optional<GraphLine> PlotGraphPoint(Graph& graph, const GraphLayout& layout, double value,
                                        std::int32_t n) {
    const double previous = graph.GraphPrevValue;
    // Stored ahead of the early returns, so the next segment starts from this sample even when
    // this one draws nothing.
    graph.GraphPrevValue = value;
    if (!layout.drawn || n <= 1)
        return std::nullopt;
    const double x0 = layout.x(static_cast<double>(n) - 1);
    if (!(x0 < layout.width))
        return std::nullopt;
    if (!drawable(previous, layout.GraphYZoom, layout.GraphAxisY) ||
        !drawable(value, layout.GraphYZoom, layout.GraphAxisY))
        return std::nullopt;
    return GraphLine{x0, layout.y(previous), layout.x(n), layout.y(value)};
}

namespace {

// One point per sample, a run broken where a sample cannot be drawn.
std::vector<GraphRun> exactPolyline(const GraphLayout& layout, std::span<const double> values,
                                    std::int64_t last) {
    std::vector<GraphRun> runs;
    GraphRun run;
    auto endRun = [&] {
        // A single point makes no segment, so a lone sample between two gaps is dropped.
        if (run.size() >= 2)
            runs.push_back(std::move(run));
        // After the move the vector's content is unspecified; clearing makes it usable for the
        // next run.
        run.clear();
    };
    const double yZoom = layout.GraphYZoom;
    const double axisY = layout.GraphAxisY;
    auto valueOf = [&](std::int64_t n) { return values[static_cast<std::size_t>(n)]; };
    // The first segment ends at the first sample right of the axis; sample 1
    // has none into it.
    const std::int64_t start =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(layout.firstSample)) + 1, 2,
                                 std::max<std::int64_t>(last, 2));
    if (last < 2)
        return runs;
    // With firstSample at 25.5, start is 26 and the segment from 25 crosses the axis. Since start
    // is at least 2, this index does not go below 1.
    double previous = valueOf(start - 1);
    bool previousDrawable = drawable(previous, yZoom, axisY);
    for (std::int64_t n = start; n <= last; ++n) {
        // Tests the left end, as PlotGraphPoint does, so the last segment may run past the right
        // edge.
        if (!(layout.x(static_cast<double>(n - 1)) < layout.width))
            break;
        const double value = valueOf(n);
        const bool valueDrawable = drawable(value, yZoom, axisY);
        // A segment needs both ends. For 1, 2, NaN, 4, 5 the run 1-2 ends at the NaN, and a new
        // one opens with the remembered 4 once 5 arrives.
        if (previousDrawable && valueDrawable) {
            if (run.empty())
                run.push_back({layout.x(static_cast<double>(n - 1)), layout.y(previous)});
            run.push_back({layout.x(static_cast<double>(n)), layout.y(value)});
        } else {
            endRun();
        }
        previous = value;
        previousDrawable = valueDrawable;
    }
    endRun();
    return runs;
}

// One pixel column at a time from the summary: first, lowest, highest and
// last sample of the column, joined to the next column.
std::vector<GraphRun> columnPolyline(const GraphLayout& layout, std::span<const double> values,
                                     std::int64_t last, double pixelsPerTwip,
                                     const SampleSummary& summary) {
    std::vector<GraphRun> runs;
    GraphRun run;
    auto endRun = [&] {
        if (run.size() >= 2)
            runs.push_back(std::move(run));
        run.clear();
    };
    auto y = [&](double value) {
        return std::clamp(layout.y(value), -kColumnYLimit, kColumnYLimit);
    };
    // The first sample at or right of a twip position.
    auto sampleFrom = [&](double xTwips) {
        return static_cast<std::int64_t>(std::ceil(layout.sampleAt(xTwips)));
    };
    const auto firstColumn =
        static_cast<std::int64_t>(std::floor(layout.GraphXOrigin * pixelsPerTwip));
    const auto lastColumn = static_cast<std::int64_t>(std::ceil(layout.width * pixelsPerTwip));
    for (std::int64_t c = firstColumn; c < lastColumn; ++c) {
        // A column owns the samples from its left edge up to, but not on, its right edge, so
        // neighbours share none. At 0.0625 pixels per twip, a zoom of 4, origin 100 and
        // firstSample 0, column 7 spans 112 to 128 twips and holds samples 3 to 6.
        const std::int64_t from = std::max<std::int64_t>(1, sampleFrom(c / pixelsPerTwip));
        const std::int64_t to = std::min(last, sampleFrom((c + 1) / pixelsPerTwip) - 1);
        // An empty column past the last sample ends the loop; one that lies before sample 1 is
        // passed over.
        if (from > to) {
            if (from > last)
                break;
            continue;
        }
        const double x = (static_cast<double>(c) + 0.5) / pixelsPerTwip;
        const double firstValue = values[static_cast<std::size_t>(from)];
        const double lastValue = values[static_cast<std::size_t>(to)];
        const auto range = summary.range(values, from, to);
        if (!range) {
            endRun();
            continue;
        }
        // Ending the run before the extremes go in keeps a gap at the column's start from being
        // bridged to the previous column.
        if (plottable(firstValue))
            run.push_back({x, y(firstValue)});
        else
            endRun();
        run.push_back({x, y(range->low)});
        run.push_back({x, y(range->high)});
        // A gap at the column's end closes the run after its extremes, so the next column is not
        // joined to it.
        if (plottable(lastValue)) {
            run.push_back({x, y(lastValue)});
        } else {
            endRun();
        }
    }
    endRun();
    return runs;
}

} // namespace

std::vector<GraphRun> graphPolyline(const GraphLayout& layout, std::span<const double> sampleValues,
                                    std::int32_t count, double pixelsPerTwip,
                                    const SampleSummary* summary) {
    if (!layout.drawn)
        return {};
    const std::int64_t available =
        sampleValues.empty() ? 0 : static_cast<std::int64_t>(sampleValues.size()) - 1;
    // A negative count becomes 0, and a count beyond the buffer is cut so that last stays a valid
    // index: 101 entries hold samples 1 to 100.
    const std::int64_t last = std::clamp<std::int64_t>(count, 0, available);
    const bool dense = pixelsPerTwip > 0 && layout.GraphXZoom * pixelsPerTwip < 1;
    // A summary that lags behind the buffer would lack the newest samples, so the exact path is
    // taken instead.
    if (dense && summary && summary->count() >= last)
        return columnPolyline(layout, sampleValues, last, pixelsPerTwip, *summary);
    return exactPolyline(layout, sampleValues, last);
}

} // namespace zrm
