/*
 * Paints a finished frame and its curve on a canvas, and picks the vertical range for a fitted
 * view. paintGraphPicture draws the frame first and the curve over it, taking the curve from
 * graphPolyline in the same layout that placed the axes.
 */
#include "views/canvas.h"
#include "views/graphview.h"
#include "views/graphwindow.h"

#include <QPainter>

#include <algorithm>

namespace zrm {

void paintGraphFrame(Canvas& canvas, const GraphFrame& frame) {
    for (const auto* lines : {&frame.axes, &frame.ticksBelow, &frame.ticksAbove, &frame.ticksAlong})
        for (const GraphLine& l : *lines)
            canvas.line(l.x1, l.y1, l.x2, l.y2);
    // Text size depends on the surface, so overlaps are judged with the canvas's own measurements.
    const auto sizeOf = [&canvas](const std::string& text) {
        const QString shown = QString::fromStdString(text);
        return TextSize{canvas.textWidth(shown), canvas.textHeight(shown)};
    };
    for (const GraphText& label : labelsApart(frame.labels, sizeOf)) {
        const QString text = QString::fromStdString(label.text);
        canvas.moveTo(label.x, label.bottomUp ? label.y - canvas.textHeight(text) : label.y);
        canvas.print(text, true);
    }
}

void paintGraphRuns(Canvas& canvas, const std::vector<GraphRun>& runs) {
    std::vector<QPointF> points;
    for (const GraphRun& run : runs) {
        // Clearing keeps the allocated memory for the next run.
        points.clear();
        points.reserve(run.size());
        for (const GraphPoint& p : run)
            points.emplace_back(p.x, p.y);
        canvas.polyline(points);
    }
}

void paintGraphPicture(Canvas& canvas, const GraphFrame& frame, const GraphLayout& layout,
                       std::span<const double> values, std::int32_t count, double pixelsPerTwip,
                       const SampleSummary* summary) {
    paintGraphFrame(canvas, frame);
    if (!layout.drawn)
        return;
    const auto runs = graphPolyline(layout, values, count, pixelsPerTwip, summary);
    if (layout.firstSample > 0) {
        // A panned graph has samples left of the vertical axis: they stay off it.
        QPainter& painter = canvas.painter();
        // Saving and restoring confines the clip to the curve; later drawing would otherwise lose
        // what lies left of the axis. The rectangle is given in pixels, hence the factor on each
        // twip measure.
        painter.save();
        const double left = layout.GraphXOrigin * pixelsPerTwip;
        painter.setClipRect(QRectF(left, 0, canvas.width() * pixelsPerTwip - left,
                                   canvas.height() * pixelsPerTwip));
        paintGraphRuns(canvas, runs);
        painter.restore();
        return;
    }
    paintGraphRuns(canvas, runs);
}

ValueRange fitYRange(const SampleSummary& summary, std::span<const double> values,
                     std::int64_t first, std::int64_t last, std::int32_t limitLow,
                     std::int32_t limitHigh) {
    if (const auto shown = summary.range(values, first, last))
        if (const auto nice = niceRange(*shown))
            return *nice;
    if (limitLow < limitHigh)
        return {static_cast<double>(limitLow), static_cast<double>(limitHigh)};
    // With neither usable samples nor usable limits, low still lies below high, as DrawGraphFrame
    // requires.
    return {-1.0, 1.0};
}

} // namespace zrm
