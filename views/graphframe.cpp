#include "views/graphframe.h"

#include "base/trim.h"

#include "base/numbertext.h"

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

std::int16_t toInt16HalfEven(double value) {
    if (std::isnan(value))
        return 0;
    const double whole = std::nearbyint(value); // the default rounding mode sends halves to even
    return static_cast<std::int16_t>(std::clamp(whole, -32768.0, 32767.0));
}

bool drawable(double value, double yZoom, double axisY) {
    const double coordinate = value * yZoom + axisY;
    return std::isfinite(coordinate) && std::fabs(coordinate) < kCoordinateLimit;
}

// Thins the points of one run column by column, keeping the first, highest,
// lowest and last point of each column in their order along the run.
class ColumnThinner {
  public:
    ColumnThinner(GraphRun& out, double pixelsPerTwip) : m_out(out), m_scale(pixelsPerTwip) {}

    void add(GraphPoint p) {
        if (m_scale <= 0) {
            m_out.push_back(p);
            return;
        }
        const double column = std::floor(p.x * m_scale);
        if (m_count == 0 || column != m_column) {
            flush();
            m_column = column;
            m_first = m_top = m_bottom = m_last = {p, 0};
            m_count = 1;
            return;
        }
        const Indexed point{p, m_count++};
        if (p.y < m_top.p.y)
            m_top = point;
        if (p.y > m_bottom.p.y)
            m_bottom = point;
        m_last = point;
    }

    void flush() {
        if (m_count == 0)
            return;
        m_out.push_back(m_first.p);
        const Indexed& early = m_top.index <= m_bottom.index ? m_top : m_bottom;
        const Indexed& late = m_top.index <= m_bottom.index ? m_bottom : m_top;
        auto inner = [this](const Indexed& point) {
            return point.index != m_first.index && point.index != m_last.index;
        };
        if (inner(early))
            m_out.push_back(early.p);
        if (late.index != early.index && inner(late))
            m_out.push_back(late.p);
        if (m_last.index != m_first.index)
            m_out.push_back(m_last.p);
        m_count = 0;
    }

  private:
    struct Indexed {
        GraphPoint p;
        std::int64_t index = 0;
    };
    GraphRun& m_out;
    double m_scale;
    double m_column = 0;
    std::int64_t m_count = 0;
    Indexed m_first, m_top, m_bottom, m_last;
};

} // namespace

std::optional<LimitPair> quantityLimits(const Settings& s, std::string_view unit) {
    auto is = [unit](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), unit) != names.end();
    };
    if (is({"mV", "V"}))
        return LimitPair{s.LimitLowV, s.LimitHighV};
    if (is({"uA", "mA", "A"}))
        return LimitPair{s.LimitLowA, s.LimitHighA};
    if (is({"ohm", "kohm", "Kohm", "Mohm"}))
        return LimitPair{s.LimitLowO, s.LimitHighO};
    if (is({"nF", "uF"}))
        return LimitPair{s.LimitLowF, s.LimitHighF};
    if (is({"Hz", "kHz", "KHz", "MHz"}))
        return LimitPair{s.LimitLowHz, s.LimitHighHz};
    if (is({"%"}))
        return LimitPair{s.LimitLowP, s.LimitHighP};
    if (is({"C", "F"}))
        return LimitPair{s.LimitLowC, s.LimitHighC};
    return std::nullopt;
}

void ComputeGraphYZoom(Graph& graph, const Settings& settings, std::string_view unitText,
                       std::int32_t height, std::int16_t margin) {
    const auto limits = quantityLimits(settings, unitText);
    if (!limits || limits->low == limits->high)
        return;
    graph.GraphYZoom =
        (static_cast<double>(height) - margin) / (static_cast<double>(limits->high) - limits->low);
}

void selectLimitsForUnit(const Settings& settings, CurrentReading& reading) {
    if (const auto limits = quantityLimits(settings, std::string(trimSpaces(reading.UnitText)))) {
        reading.ActiveLimitLow = limits->low;
        reading.ActiveLimitHigh = limits->high;
    }
}

std::string graphRangeErrorText(std::int32_t low, std::int32_t high, std::string_view unitText) {
    std::string text = "Range error: low -- " + numberText(low);
    text += unitText;
    text += "  high -- " + numberText(high);
    text += unitText;
    return text;
}

GraphFrame DrawGraphFrame(const Settings& settings, const CurrentReading& reading, Graph& graph,
                          std::int32_t height, std::int32_t width, std::int16_t onScreen) {
    GraphFrame frame;
    const std::int64_t low = reading.ActiveLimitLow;
    const std::int64_t high = reading.ActiveLimitHigh;
    if (low >= high) {
        frame.rangeError =
            graphRangeErrorText(reading.ActiveLimitLow, reading.ActiveLimitHigh, reading.UnitText);
        return frame;
    }

    const std::int16_t m = onScreen != 0 ? 50 : 250;
    graph.GraphLeftMargin = onScreen != 0 ? 100 : 500;
    graph.GraphXOrigin = graph.GraphLeftMargin;
    graph.GraphTopMargin = m;
    graph.GraphBaseValue = low * high < 0 ? 0 : reading.ActiveLimitLow;

    const double h = height;
    const double r =
        static_cast<double>(high - graph.GraphBaseValue) / static_cast<double>(high - low);
    std::int16_t zoomMargin;
    if (r <= 0.9) {
        graph.GraphAxisY = toInt16HalfEven((h - 2 * m) * r);
        zoomMargin = static_cast<std::int16_t>(5 * m);
    } else {
        graph.GraphAxisY = toInt16HalfEven((h - 5 * m) * r);
        zoomMargin = static_cast<std::int16_t>(8 * m);
    }
    ComputeGraphYZoom(graph, settings, reading.UnitText, height, zoomMargin);

    const double left = graph.GraphLeftMargin;
    const double axisY = graph.GraphAxisY;
    frame.axes.push_back({left, double(m), left, h - 2 * m});
    frame.axes.push_back({left, double(m), left - 50, double(m) + 50});
    frame.axes.push_back({left, double(m), left + 50, double(m) + 50});

    frame.labels.push_back({left, 0, "  " + printedNumber(double(high)) + reading.UnitText});
    frame.labels.push_back(
        {left, axisY, "  " + printedNumber(graph.GraphBaseValue) + reading.UnitText});

    const double step = static_cast<double>(high - low) / 20 * graph.GraphYZoom;
    if (std::isfinite(step) && step > 0) {
        auto tick = [left](int i, double y) {
            return GraphLine{left, y, left + (i % 5 == 0 ? 80.0 : 50.0), y};
        };
        for (int i = 1; i <= kMaxTicks && axisY + i * step < h - m; ++i)
            frame.ticksBelow.push_back(tick(i, axisY + i * step));
        for (int i = 1; i <= kMaxTicks && axisY - i * step > m; ++i)
            frame.ticksAbove.push_back(tick(i, axisY - i * step));
    }

    const double axisEnd = static_cast<double>(width) - 2 * left;
    frame.axes.push_back({left, axisY, axisEnd, axisY});
    frame.axes.push_back({axisEnd, axisY, axisEnd - m, axisY - 50});
    frame.axes.push_back({axisEnd, axisY, axisEnd - m, axisY + 50});

    const double tickEnd = static_cast<double>(width) - 4 * left;
    const double xZoom = graph.GraphXZoom;
    if (std::isfinite(xZoom) && xZoom > 0) {
        for (int i = 1; i <= kMaxTicks; ++i) {
            const double x = left + 10.0 * i * xZoom;
            if (!(x < tickEnd))
                break;
            if (i % 10 == 0) {
                frame.ticksAlong.push_back({x, axisY, x, axisY - 80});
                frame.labels.push_back({x - 150, axisY, printedNumber(i * 10.0)});
            } else {
                frame.ticksAlong.push_back({x, axisY, x, axisY - 50});
            }
        }
    }
    return frame;
}

std::optional<GraphLine> PlotGraphPoint(Graph& graph, double value, std::int32_t n, double xZoom,
                                        double yZoom, double width) {
    const double previous = graph.GraphPrevValue;
    graph.GraphPrevValue = value;
    const double x0 = (static_cast<double>(n) - 1) * xZoom + graph.GraphXOrigin;
    if (!(x0 < width))
        return std::nullopt;
    if (!drawable(previous, yZoom, graph.GraphAxisY) || !drawable(value, yZoom, graph.GraphAxisY))
        return std::nullopt;
    return GraphLine{x0, graph.GraphAxisY - (previous - graph.GraphBaseValue) * yZoom,
                     static_cast<double>(n) * xZoom + graph.GraphXOrigin,
                     graph.GraphAxisY - (value - graph.GraphBaseValue) * yZoom};
}

std::vector<GraphRun> graphPolyline(Graph& graph, std::span<const double> sampleValues,
                                    std::int32_t count, double xZoom, double yZoom, double width,
                                    double pixelsPerTwip) {
    const std::int64_t available =
        sampleValues.empty() ? 0 : static_cast<std::int64_t>(sampleValues.size()) - 1;
    const std::int64_t last = std::clamp<std::int64_t>(count, 0, available);

    std::vector<GraphRun> runs;
    GraphRun run;
    ColumnThinner thinner(run, pixelsPerTwip);
    auto endRun = [&] {
        thinner.flush();
        if (run.size() >= 2)
            runs.push_back(std::move(run));
        run.clear();
    };

    const double origin = graph.GraphXOrigin;
    const double axisY = graph.GraphAxisY;
    const double base = graph.GraphBaseValue;
    auto point = [&](std::int64_t n, double value) {
        return GraphPoint{static_cast<double>(n) * xZoom + origin, axisY - (value - base) * yZoom};
    };

    double previous = 0.0;
    bool previousDrawable = drawable(previous, yZoom, axisY);
    bool inRun = false;
    for (std::int64_t n = 1; n <= last; ++n) {
        const double x0 = static_cast<double>(n - 1) * xZoom + origin;
        if (!(x0 < width))
            break;
        const double value = sampleValues[static_cast<std::size_t>(n)];
        const bool valueDrawable = drawable(value, yZoom, axisY);
        if (previousDrawable && valueDrawable) {
            if (!inRun) {
                thinner.add(point(n - 1, previous));
                inRun = true;
            }
            thinner.add(point(n, value));
        } else if (inRun) {
            endRun();
            inRun = false;
        }
        previous = value;
        previousDrawable = valueDrawable;
    }
    endRun();
    graph.GraphPrevValue = last > 0 ? sampleValues[static_cast<std::size_t>(last)] : 0.0;
    return runs;
}

} // namespace zrm
