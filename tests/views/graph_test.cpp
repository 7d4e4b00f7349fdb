/*
 * Tests the graph from its arithmetic up to the pixels on the screen. GraphFixture calls the
 * functions directly: DrawGraphFrame fills in the layout, and PlotGraphPoint, graphPolyline and
 * the layout's own conversions then read it, so a frame has to be drawn before them.
 * GraphWindowFixture drives a GraphWindow over a MeterState that the test writes to itself,
 * telling the window afterwards through refresh, DrawGraphFrame or PlotGraphPoint. Its ManualClock
 * moves only by advance, which makes the limits on repainting countable. The zoom dialog and the
 * placement of the window are tested as well.
 */
#include "views/graphframe.h"
#include "views/graphwindow.h"
#include "views/samplesummary.h"
#include "views/scaledialog.h"

#include "meter/units.h"
#include "views/canvas.h"
#include "views/graphview.h"

#include "paintspy.h"
#include "tests/eventwait.h"
#include "tests/manualclock.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zrm {
namespace {

// Lengths in these tests are twips unless they come from a widget or an image. At 15 twips a
// pixel, the scale some tests use, the picture is 709 by 176 pixels.
constexpr std::int32_t kHeight = kGraphPictureHeight; // 2640
constexpr std::int32_t kWidth = kGraphPictureWidth;   // 10635

// Holds the inputs of DrawGraphFrame and the layout it writes. GoogleTest makes a new fixture for
// each test, but within a test a second frame() starts from the layout the first one left.
struct GraphFixture : ::testing::Test {
    Settings settings;
    CurrentReading reading;
    Graph graph;
    GraphLayout layout;

    void SetUp() override {
        layout.GraphYZoom = 10;
        // Ten twips a sample: with the screen's origin of 100, sample n lies at 100 + 10 * n.
        layout.GraphXZoom = 10;
        layout.GraphYZoom = 10;
    }

    // Writes the limits to both places DrawGraphFrame takes them from: the settings give the
    // vertical zoom, the reading's active limits the range of the frame. onScreen chooses between
    // the margins of the screen (1) and of the printer (0).
    GraphFrame frame(std::int16_t low, std::int16_t high, const char* unit = "V",
                     std::int16_t onScreen = 1, std::int32_t height = kHeight) {
        settings.of(Quantity::Voltage).LimitLow = low;
        settings.of(Quantity::Voltage).LimitHigh = high;
        reading.ActiveLimitLow = low;
        reading.ActiveLimitHigh = high;
        reading.UnitText = unit;
        return DrawGraphFrame(settings, reading, layout, height, kWidth, onScreen);
    }
};

// Long ticks are told from short ones by this length, 80 against 50.
double length(const GraphLine& l) {
    return std::hypot(l.x2 - l.x1, l.y2 - l.y1);
}

TEST_F(GraphFixture, ZeroToTenVoltsPutsTheAxisAtTheBottom) {
    const GraphFrame f = frame(0, 10);
    EXPECT_TRUE(f.rangeError.empty());
    EXPECT_EQ(layout.GraphBaseValue, 0);
    EXPECT_EQ(layout.GraphLeftMargin, 100);
    EXPECT_EQ(layout.GraphXOrigin, 100);
    EXPECT_EQ(layout.GraphTopMargin, 50);
    EXPECT_EQ(layout.GraphAxisY, 2390);
    EXPECT_DOUBLE_EQ(layout.GraphYZoom, 224.0);

    // A tick for every half volt, 224 / 2 = 112 twips apart. Twenty of them reach 2390 - 2240 =
    // 150, the height of 10 V, and one more lies below the base line at 2502.
    ASSERT_EQ(f.ticksAbove.size(), 20u);
    ASSERT_EQ(f.ticksBelow.size(), 1u);
    EXPECT_DOUBLE_EQ(f.ticksAbove[0].y1, 2390.0 - 112);
    EXPECT_DOUBLE_EQ(f.ticksAbove[19].y1, 2390.0 - 20 * 112);
    EXPECT_DOUBLE_EQ(f.ticksBelow[0].y1, 2390.0 + 112);
    for (std::size_t i = 0; i < f.ticksAbove.size(); ++i) {
        // Index i is tick number i + 1 counted from the base line, so the long ones are at 4, 9,
        // 14 and 19.
        const bool everyFifth = (i + 1) % 5 == 0; // every 2.5 V
        EXPECT_DOUBLE_EQ(length(f.ticksAbove[i]), everyFifth ? 80.0 : 50.0) << i;
        EXPECT_DOUBLE_EQ(f.ticksAbove[i].x1, 100.0);
    }

    // Vertical axis with arrow head, horizontal axis with arrow head.
    ASSERT_EQ(f.axes.size(), 6u);
    EXPECT_DOUBLE_EQ(f.axes[0].y1, 50);
    EXPECT_DOUBLE_EQ(f.axes[0].y2, kHeight - 100);
    EXPECT_DOUBLE_EQ(f.axes[3].x2, kWidth - 200);
    EXPECT_DOUBLE_EQ(f.axes[3].y2, 2390);
    EXPECT_DOUBLE_EQ(f.axes[4].x2, kWidth - 250);
    EXPECT_DOUBLE_EQ(f.axes[4].y2, 2340);

    // Other tests rely on this order: the high limit, the base value, the low limit if the range
    // crosses zero, then the sample numbers.
    ASSERT_GE(f.labels.size(), 2u);
    EXPECT_EQ(f.labels[0].text, "   10 V");
    EXPECT_DOUBLE_EQ(f.labels[0].y, 0);
    EXPECT_EQ(f.labels[1].text, "   0 V");
    EXPECT_DOUBLE_EQ(f.labels[1].y, 2390);
}

// Where the range crosses zero, the base line carries 0. For -5 to 5 it lies at (2640 - 100) / 2 =
// 1270.
TEST_F(GraphFixture, RangeAcrossZeroCentresTheAxis) {
    const GraphFrame f = frame(-5, 5);
    EXPECT_EQ(layout.GraphBaseValue, 0);
    EXPECT_EQ(layout.GraphAxisY, 1270);
    EXPECT_DOUBLE_EQ(layout.GraphYZoom, (2640.0 - 250) / 10); // zoom margin 5m
    EXPECT_EQ(f.ticksAbove.size(), 10u);                      // step 119.5
    EXPECT_EQ(f.ticksBelow.size(), 11u);
    EXPECT_EQ(f.labels[0].text, "   5 V");
}

// Heights are measured from the base value and not from 0: at the foot of the axis stands 2 V, and
// 12 V lies 10 V above it.
TEST_F(GraphFixture, RangeAboveZeroStartsAtTheLowLimit) {
    const GraphFrame f = frame(2, 12);
    EXPECT_EQ(layout.GraphBaseValue, 2);
    EXPECT_EQ(layout.GraphAxisY, 2390);
    EXPECT_EQ(f.labels[1].text, "   2 V");
}

// The base line carries 0 where the range crosses zero: the low limit gets a
// label of its own at the bottom, as the high one has at the top.
TEST_F(GraphFixture, ARangeAcrossZeroLabelsItsLowLimitAtTheBottom) {
    struct {
        std::int16_t low, high;
        const char* label; // nullptr: the base label is the low limit's
    } const cases[] = {{-20, 20, "  -20 V"},
                       {-5, 5, "  -5 V"},
                       {-1, 20, "  -1 V"},
                       {0, 10, nullptr},
                       {2, 12, nullptr}};
    for (const auto& c : cases) {
        const GraphFrame f = frame(c.low, c.high);
        // Finds the low limit's label by its bottomUp mark, since whether there is one at all
        // depends on the range.
        const auto found = std::find_if(f.labels.begin(), f.labels.end(),
                                        [](const GraphText& t) { return t.bottomUp; });
        if (!c.label) {
            EXPECT_EQ(found, f.labels.end()) << c.low;
            continue;
        }
        ASSERT_NE(found, f.labels.end()) << c.low;
        EXPECT_EQ(found->text, c.label);
        EXPECT_DOUBLE_EQ(found->x, 100);
        EXPECT_DOUBLE_EQ(found->y, kHeight);
        // Y grows downwards. For -5 V the limit's place is 1270 + 5 * 239 = 2465, which is higher
        // up than the label's anchor at 2640.
        EXPECT_GT(found->y, layout.y(c.low)); // the low limit's place lies within it
    }
}

// The printer's margins are five times the screen's. The axis lies at (2640 - 500) / 2 = 1070, and
// the zoom is 1390 / 10 = 139 twips a volt.
TEST_F(GraphFixture, PrinterMarginsAreWider) {
    frame(-5, 5, "V", 0);
    EXPECT_EQ(layout.GraphLeftMargin, 500);
    EXPECT_EQ(layout.GraphXOrigin, 500);
    EXPECT_EQ(layout.GraphTopMargin, 250);
    EXPECT_EQ(layout.GraphAxisY, 1070);
    EXPECT_DOUBLE_EQ(layout.GraphYZoom, (2640.0 - 1250) / 10);
}

// 1270.5 goes down to 1270 and 1271.5 goes up to 1272. Rounding halves up would give 1271 for the
// first, and cutting them off would give 1271 for the second.
TEST_F(GraphFixture, AxisPositionRoundsHalvesToEven) {
    frame(-5, 5, "V", 1, 2641); // 2541 / 2
    EXPECT_EQ(layout.GraphAxisY, 1270);
    frame(-5, 5, "V", 1, 2643); // 2543 / 2
    EXPECT_EQ(layout.GraphAxisY, 1272);
}

TEST_F(GraphFixture, LimitsWithoutRangeGiveOnlyTheErrorText) {
    // A value no frame would compute, to show that a range error leaves the axis where it was.
    layout.GraphAxisY = 1234;
    const GraphFrame f = frame(0, 0);
    EXPECT_EQ(f.rangeError, "Range error: low --  0V  high --  0V");
    EXPECT_TRUE(f.axes.empty());
    EXPECT_TRUE(f.labels.empty());
    EXPECT_TRUE(f.ticksAlong.empty());
    EXPECT_EQ(layout.GraphAxisY, 1234);

    // Reversed limits are an error like equal ones. A number that is not negative has a blank
    // where the minus would stand, hence the two spaces before 0V above.
    EXPECT_EQ(frame(-3, -5, "mA").rangeError, "Range error: low -- -3mA  high -- -5mA");
}

TEST_F(GraphFixture, HorizontalTicksEveryTenSamples) {
    const GraphFrame f = frame(0, 10);
    // Ticks stop before width - 4 * 100 = 10235: the last is at 100 + 101 * 100.
    ASSERT_EQ(f.ticksAlong.size(), 101u);
    for (std::size_t i = 0; i < f.ticksAlong.size(); ++i) {
        EXPECT_DOUBLE_EQ(f.ticksAlong[i].x1, 100.0 + 100.0 * (i + 1));
        EXPECT_DOUBLE_EQ(length(f.ticksAlong[i]), (i + 1) % 10 == 0 ? 80.0 : 50.0);
    }
    // Two labels of the vertical axis come first, as 0 to 10 has no low limit of its own. Then
    // follow ten numbers, 100 to 1000; the last tick, at sample 1010, is a short one without a
    // number. A number starts 150 twips left of its tick.
    ASSERT_EQ(f.labels.size(), 2u + 10u);
    EXPECT_EQ(f.labels[2].text, " 100 ");
    EXPECT_DOUBLE_EQ(f.labels[2].x, 1100.0 - 150);
    EXPECT_DOUBLE_EQ(f.labels[2].y, 2390);
    EXPECT_EQ(f.labels[11].text, " 1000 ");
}

// However far the view is zoomed and panned, some sample numbers label it,
// on round numbers, on long ticks, and never so close that they run together.
TEST_F(GraphFixture, SampleNumbersLabelEveryZoomAndPan) {
    // The step between labels is 1, 2 or 5 times a power of ten and must span at least
    // kMinLabelSpacing: at zoom 150 ten samples take 1500 twips, at zoom 20 fifty samples take
    // 1000.
    struct {
        double xZoom, firstSample;
        double every; // samples between labels
    } const cases[] = {
        {10, 0, 100}, {10, 437, 100}, {150, 110, 10},    {100, 110, 10},      {20, 0, 50},
        {500, 37, 2}, {2000, 7.5, 1}, {0.01, 0, 100000}, {0.35, 12000, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.xZoom << " from " << c.firstSample);
        layout.GraphXZoom = c.xZoom;
        layout.firstSample = c.firstSample;
        const GraphFrame f = frame(-5, 5);
        std::vector<double> labelled;
        // Skips the high limit, the base value and the low limit, which a range of -5 to 5 puts
        // first.
        for (std::size_t i = 3; i < f.labels.size(); ++i)
            labelled.push_back(std::stod(f.labels[i].text));
        ASSERT_GE(labelled.size(), 2u);
        for (std::size_t i = 0; i < labelled.size(); ++i) {
            EXPECT_EQ(std::fmod(labelled[i], c.every), 0) << labelled[i];
            if (i > 0) {
                EXPECT_DOUBLE_EQ(labelled[i] - labelled[i - 1], c.every);
            }
            const double x = layout.x(labelled[i]);
            EXPECT_DOUBLE_EQ(f.labels[i + 3].x, x - 150);
            // The exact == finds a tick only if its place comes out of the arithmetic to the same
            // value as layout.x gives for the label.
            const auto tick = std::find_if(f.ticksAlong.begin(), f.ticksAlong.end(),
                                           [x](const GraphLine& l) { return l.x1 == x; });
            ASSERT_NE(tick, f.ticksAlong.end()) << labelled[i];
            EXPECT_DOUBLE_EQ(length(*tick), 80);
        }
        EXPECT_GE(c.every * c.xZoom, kMinLabelSpacing);
    }
}

// A label that would print over one drawn before it is left out: the limits
// and the base value stay, a sample number panned onto the base value goes.
TEST_F(GraphFixture, LabelsNeverPrintOverEachOther) {
    layout.GraphXZoom = 10;
    // Sample 100 then lies at 100 + 5 * 10 = 150, and its number would start 150 further left, at
    // x 0, on top of the base value.
    layout.firstSample = 95; // sample 100 just right of the axis
    const GraphFrame f = frame(-5, 5, "ohm");
    // The frame still lists the number. Leaving it out is left to paintGraphFrame, which is why
    // the test compares pixels and not the list of labels.
    ASSERT_EQ(f.labels[3].text, " 100 ");
    const double scale = 1 / 15.0;
    auto paint = [&](const GraphFrame& drawn) {
        QImage image(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale),
                     QImage::Format_RGB32);
        QPainter painter(&image);
        Canvas canvas(painter, scale, kWidth, kHeight, Qt::black, Qt::yellow);
        canvas.clear();
        paintGraphFrame(canvas, drawn);
        painter.end();
        return image;
    };
    // Draws the same frame with the limits and the base value as its only labels. Where a sample
    // number was left out, the two pictures must agree.
    GraphFrame limitsOnly = f;
    limitsOnly.labels.resize(3);
    const QImage whole = paint(f);
    const QImage limits = paint(limitsOnly);
    // A painter on a single pixel is enough to measure text with; nothing is drawn on it.
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter measure(&probe);
    const Canvas metrics(measure, scale, kWidth, kHeight, Qt::black, Qt::yellow);
    auto box = [&](const GraphText& label) {
        const QString text = QString::fromStdString(label.text);
        return QRectF(label.x, label.y, metrics.textWidth(text), metrics.textHeight(text));
    };
    auto same = [&](const QRectF& twips) {
        // Widens the box to whole pixels, so that pixels partly covered by the text are compared
        // too.
        const QRect pixels = QRectF(twips.topLeft() * scale, twips.size() * scale).toAlignedRect();
        return whole.copy(pixels) == limits.copy(pixels);
    };
    EXPECT_TRUE(same(box(f.labels[1]))) << "the base value is printed over";
    EXPECT_FALSE(same(box(f.labels[4]))) << "the next sample number is missing";
}

// At 1e-12 twips a sample, stepping from tick to tick would hardly get nearer to the edge. The
// number of ticks must be bounded, or drawing the frame would use up time and memory.
TEST_F(GraphFixture, DegenerateZoomsStayBounded) {
    layout.GraphXZoom = 1e-12;
    layout.GraphYZoom = 1e-12;
    settings.of(Quantity::Voltage).LimitLow = settings.of(Quantity::Voltage).LimitHigh =
        0; // the vertical zoom keeps its tiny value
    reading.ActiveLimitLow = 0;
    reading.ActiveLimitHigh = 10;
    reading.UnitText = "V";
    const GraphFrame f = DrawGraphFrame(settings, reading, layout, kHeight, kWidth, 1);
    EXPECT_LE(f.ticksAlong.size(), 10000u);
    EXPECT_LE(f.ticksAbove.size(), 10000u);

    // A printout of height 0 turns the zoom negative; it draws no ticks.
    frame(0, 10, "V", 0, 0);
    EXPECT_LT(layout.GraphYZoom, 0);
    EXPECT_TRUE(DrawGraphFrame(settings, reading, layout, 0, kWidth, 0).ticksAbove.empty());
}

TEST_F(GraphFixture, VerticalZoomFollowsTheQuantityOfTheUnit) {
    settings.of(Quantity::Resistance).LimitLow = 0;
    settings.of(Quantity::Resistance).LimitHigh = 100;
    // The unit picks the quantity whose limits count, and kohm picks resistance: (2640 - 250) /
    // 100 = 23.9. The two calls after it have no range to scale to, V because its limits are equal
    // and dB because no limits are found for it, so the zoom stays.
    ComputeGraphYZoom(graph, settings, "kohm", 2640, 250);
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, 23.9);
    ComputeGraphYZoom(graph, settings, "V", 2640, 250); // voltage limits equal: kept
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, 23.9);
    ComputeGraphYZoom(graph, settings, "dB", 2640, 250);
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, 23.9);

    settings.of(Quantity::Temperature).LimitLow = -20;
    settings.of(Quantity::Temperature).LimitHigh = 80;
    // The blanks around the unit do not matter, and F takes the temperature limits. dB afterwards
    // leaves the active limits as they were.
    reading.UnitText = " F ";
    selectLimitsForUnit(settings, reading);
    EXPECT_EQ(reading.ActiveLimitLow, -20);
    EXPECT_EQ(reading.ActiveLimitHigh, 80);
    reading.UnitText = "dB";
    selectLimitsForUnit(settings, reading);
    EXPECT_EQ(reading.ActiveLimitHigh, 80);
}

TEST_F(GraphFixture, PlotGraphPointDrawsFromThePreviousSample) {
    frame(0, 10); // axis 2390, zoom 224, origin 100
    graph.GraphPrevValue = 1;
    // The segment starts at sample 2 with the value kept in GraphPrevValue and ends at sample 3.
    // Each call stores its own value there, also when it returns no line, so samples have to be
    // plotted in order.
    const auto line = PlotGraphPoint(graph, layout, 2, 3);
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->x1, 120);
    EXPECT_DOUBLE_EQ(line->y1, 2390 - 224);
    EXPECT_DOUBLE_EQ(line->x2, 130);
    EXPECT_DOUBLE_EQ(line->y2, 2390 - 448);
    EXPECT_DOUBLE_EQ(graph.GraphPrevValue, 2);

    // The first sample has none before it to be joined to.
    EXPECT_FALSE(PlotGraphPoint(graph, layout, 4, 1));
    EXPECT_DOUBLE_EQ(graph.GraphPrevValue, 4);

    // Starting at the right edge: nothing, the graph does not scroll.
    EXPECT_FALSE(PlotGraphPoint(graph, layout, 3, 1055));
    EXPECT_DOUBLE_EQ(graph.GraphPrevValue, 3);
    // What counts is where a segment starts. The one to sample 1055 would start at 100 + 1054 * 10
    // = 10640, beyond the width of 10635; the one to sample 1054 starts at 10630 and is drawn.
    EXPECT_TRUE(PlotGraphPoint(graph, layout, 3, 1054));

    // An end too far out to draw.
    EXPECT_FALSE(PlotGraphPoint(graph, layout, 1e7, 5));
    // This segment starts at the 1e7 stored by the call before, so it cannot be drawn either. The
    // next one runs from 1 to 2 and can.
    EXPECT_FALSE(PlotGraphPoint(graph, layout, 1, 6));
    EXPECT_TRUE(PlotGraphPoint(graph, layout, 2, 7));

    // A panned view moves every segment left by the samples before it.
    layout.firstSample = 2;
    EXPECT_DOUBLE_EQ(PlotGraphPoint(graph, layout, 2, 3)->x1, 100);
}

// A line drawn sample by sample and the same line drawn in a repaint must have the same points, or
// the curve would shift whenever the picture is drawn anew.
TEST_F(GraphFixture, RepaintPolylineMatchesPlottingOneByOne) {
    frame(-5, 5);
    // Sample 1 starts the line: index 0 holds no sample.
    std::vector<double> values = {-3, 1, -2, 3.5, 4, -4.5};
    // With 0 as pixels per twip nothing is thinned out, and each drawable sample gives a point.
    const auto runs = graphPolyline(layout, values, 5, 0);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 5u);
    EXPECT_DOUBLE_EQ(runs[0][0].x, layout.x(1));
    EXPECT_DOUBLE_EQ(runs[0][0].y, layout.y(1));
    graph.GraphPrevValue = 0;
    EXPECT_FALSE(PlotGraphPoint(graph, layout, values[1], 1));
    // Point k of the run is sample k + 1, so the segment to sample n joins the points n - 2 and n
    // - 1.
    for (std::int32_t n = 2; n <= 5; ++n) {
        const auto line = PlotGraphPoint(graph, layout, values[n], n);
        ASSERT_TRUE(line);
        EXPECT_DOUBLE_EQ(runs[0][n - 2].x, line->x1);
        EXPECT_DOUBLE_EQ(runs[0][n - 2].y, line->y1);
        EXPECT_DOUBLE_EQ(runs[0][n - 1].x, line->x2);
        EXPECT_DOUBLE_EQ(runs[0][n - 1].y, line->y2);
    }

    // A count beyond the buffer is cut to it; a single sample is no line.
    EXPECT_EQ(graphPolyline(layout, values, 1000, 0)[0].size(), 5u);
    EXPECT_TRUE(graphPolyline(layout, {}, 5, 0).empty());
    EXPECT_TRUE(graphPolyline(layout, values, 1, 0).empty());
    // A panned repaint starts with the segment that crosses the axis.
    layout.firstSample = 2.5;
    const auto panned = graphPolyline(layout, values, 5, 0);
    ASSERT_EQ(panned.size(), 1u);
    // Sample 2 lies half a sample left of the first one shown, at 100 - 0.5 * 10 = 95. With
    // samples 3 to 5 that makes four points.
    EXPECT_DOUBLE_EQ(panned[0].front().x, 100 - 5);
    EXPECT_EQ(panned[0].size(), 4u);
}

TEST_F(GraphFixture, RepaintStopsAtTheRightEdge) {
    frame(0, 10);
    std::vector<double> values(2001, 5.0);
    values[2000] = 7;
    const auto runs = graphPolyline(layout, values, 2000, 0);
    ASSERT_EQ(runs.size(), 1u);
    // Samples 1 to 1054: the last segment starts at sample 1053 (x 10630),
    // left of the edge.
    EXPECT_EQ(runs[0].size(), 1054u);
    // The last point, at 10640, lies beyond the width: the segment is kept whole because it starts
    // inside.
    EXPECT_DOUBLE_EQ(runs[0].back().x, 1054 * 10 + 100);
}

TEST_F(GraphFixture, UndrawableSamplesSplitTheRepaint) {
    frame(0, 10);
    // Sample 3 cannot be drawn and takes the segments on both its sides with it. The line ends at
    // sample 2 and goes on at sample 4, x 140.
    const std::vector<double> values = {0, 1, 2, 1e300, 2, 3, 4};
    const auto runs = graphPolyline(layout, values, 6, 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 2u); // samples 1 and 2
    EXPECT_EQ(runs[1].size(), 3u); // samples 4 to 6
    EXPECT_DOUBLE_EQ(runs[1][0].x, 140);
}

TEST_F(GraphFixture, DenseSamplesAreDrawnPerPixelColumnFromTheSummary) {
    frame(-5, 5);
    const std::int32_t count = 1000000;
    std::vector<double> values(count + 1);
    // The spikes of 0.4 come once in 997 samples, closer together than the roughly 1500 samples of
    // a pixel column. Thinning by leaving samples out would miss them, while keeping the lowest
    // and highest of a column does not.
    for (std::int32_t i = 1; i <= count; ++i)
        values[i] = 4.5 * std::sin(i * 0.001) + (i % 997 == 0 ? 0.4 : 0.0);
    values[500000] = 99999999999999; // an overload mark stretches no column
    // Puts the million samples on 10000 twips, 0.01 each, which is about 667 pixel columns.
    layout.GraphXZoom = 10000.0 / count;
    const double pixelsPerTwip = 1 / 15.0;
    SampleSummary summary;
    // The summary has to be brought up to count before graphPolyline reads the columns from it.
    summary.update(values, count);
    const auto thin = graphPolyline(layout, values, count, pixelsPerTwip, &summary);
    const auto full = graphPolyline(layout, values, count, 0);
    // The overload mark sits on a column's edge (x 5100): both break there.
    ASSERT_EQ(thin.size(), 2u);
    ASSERT_EQ(full.size(), 2u);
    // Four points a column are the most allowed: 4 * (666 + 2) = 2672 points in place of a
    // million.
    EXPECT_LE(thin[0].size() + thin[1].size(), 4u * (10000 / 15 + 2));
    EXPECT_DOUBLE_EQ(thin[0].front().y, full[0].front().y);
    EXPECT_DOUBLE_EQ(thin[1].back().y, full[1].back().y);

    // Every pixel column covers the vertical extent of the samples in it.
    auto extent = [pixelsPerTwip](const std::vector<GraphRun>& runs) {
        // Starts each column with its lowest and highest value crossed, so that the first point
        // sets both and columns without points compare equal.
        std::vector<std::pair<double, double>> columns(800, {1e9, -1e9});
        for (const GraphRun& run : runs)
            for (const GraphPoint& p : run) {
                auto& c = columns[static_cast<std::size_t>(std::floor(p.x * pixelsPerTwip))];
                c = {std::min(c.first, p.y), std::max(c.second, p.y)};
            }
        return columns;
    };
    EXPECT_EQ(extent(thin), extent(full));
}

// The window and its zoom dialog.
struct GraphWindowFixture : ::testing::Test {
    // The order of these members matters: the window is built on state and clock, and as members
    // are destroyed in reverse, it goes before them.
    AppContext context;
    MeterState state{context};
    test::ManualClock clock;
    GraphWindow window{state, nullptr, clock};

    void SetUp() override {
        // The window has already been constructed when these values are set, so a test draws or
        // refreshes before it relies on the layout.
        state.graph.GraphXZoom = 10;
        state.graph.GraphYZoom = 10;
        state.context.settings.BufferSize = 1000;
        state.context.settings.of(Quantity::Voltage).LimitLow = -5;
        state.context.settings.of(Quantity::Voltage).LimitHigh = 5;
        state.reading.UnitText = "V";
        state.reading.ActiveLimitLow = -5;
        state.reading.ActiveLimitHigh = 5;
    }

    double pixelsPerTwip() const { return Canvas::pixelsPerTwip(*window.picture()); }

    // Sample n of value, held and plotted as a recording does.
    void plot(int n, double value) {
        // The array needs room for n beforehand, from fill or showEmpty, as indexing does not make
        // it grow. The sample is stored before the window is told, so that drawing from the buffer
        // finds it there too.
        state.samples.SampleValues[static_cast<std::size_t>(n)] = value;
        state.samples.FileRecordCount = n;
        state.reading.LastValue = value;
        window.PlotGraphPoint(n);
    }

    // count samples of value(n), a second apart.
    void fill(std::int32_t count, const std::function<double(int)>& value) {
        // Sample n sits at index n and index 0 holds none, which is why the arrays get count + 1
        // entries. With a count of 0 the loop does not run, so the empty function that showEmpty
        // passes is not called. Units are not set here; the test that reads them assigns its own.
        state.context.settings.BufferSize = std::max(count, 1000);
        state.samples.SampleValues.assign(static_cast<std::size_t>(count) + 1, 0.0);
        state.samples.SampleTimes.assign(static_cast<std::size_t>(count) + 1, DateTime{});
        state.samples.SampleAC.assign(static_cast<std::size_t>(count) + 1, 0);
        // Sample n is taken n seconds after 13:05, so sample 12 has the time 13:05:12.
        const DateTime start = std::chrono::local_days{std::chrono::year{2026} / 3 / 4} +
                               std::chrono::hours{13} + std::chrono::minutes{5};
        for (int n = 1; n <= count; ++n) {
            state.samples.SampleValues[n] = value(n);
            state.samples.SampleTimes[n] = start + std::chrono::seconds{n};
        }
        state.samples.FileRecordCount = count;
        window.refresh();
    }

    // The place is given in twips across and lies 60 pixels down. button is the one that changed
    // and buttons are those held, so a release passes the left button and then none. sendEvent
    // delivers at once, and its effect can be checked on return.
    void mouse(QEvent::Type type, double xTwips, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF at(xTwips * pixelsPerTwip(), 60);
        QMouseEvent event(type, at, window.picture()->mapToGlobal(at), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(window.picture(), &event);
    }

    // The window shown empty, with room for count samples to plot.
    void showEmpty(std::int32_t count) {
        window.show();
        fill(0, {});
        // fill(0) left a single entry. This makes room for the samples without raising
        // FileRecordCount, which is left to plot.
        state.samples.SampleValues.assign(static_cast<std::size_t>(count) + 1, 0.0);
        // Has the empty frame drawn now, so that the samples plotted next are added to an existing
        // picture.
        window.pictureImage();
    }

    // The picture as the screen shows it, and as a whole paint draws it.
    QImage pictureOnScreen() {
        // Grabs what the screen holds, including any place a partial repaint missed, whereas
        // pictureWholePaint paints everything anew. If the two are equal, the partial repaints
        // left nothing out. The grab counts from the window's corner, hence the mapTo.
        QWidget* picture = window.picture();
        const QPoint at = picture->mapTo(&window, QPoint());
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), picture->width(), picture->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage pictureWholePaint() {
        return window.picture()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    ScaleDialog* openScaleDialog() {
        // click() returns while the dialog is still open, and it is then found as a child of the
        // window. A closed dialog must have been deleted before the next call, or the search could
        // return the old one.
        window.findChild<QPushButton*>("btnSet")->click();
        return window.findChild<ScaleDialog*>();
    }
};

TEST_F(GraphWindowFixture, LayoutInTwips) {
    EXPECT_EQ(window.windowTitle(), "Graph");
    EXPECT_EQ(window.pictureWidthTwips(), kGraphPictureWidth);
    EXPECT_EQ(window.pictureHeightTwips(), kGraphPictureHeight);
    const auto* button = window.findChild<QPushButton*>("btnSet");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->parentWidget(), window.picture());
    EXPECT_EQ(button->text(), "Set X Zoom");
}

TEST_F(GraphWindowFixture, RangeErrorIsReportedAtOnce) {
    QStringList reported;
    QObject::connect(&window, &GraphWindow::rangeError,
                     [&reported](const QString& text) { reported << text; });
    window.DrawGraphFrame();
    EXPECT_TRUE(reported.isEmpty());
    // Equal limits leave no range. The signal comes during the call, as the list is read right
    // after it.
    state.reading.ActiveLimitLow = state.reading.ActiveLimitHigh = 0;
    window.DrawGraphFrame();
    EXPECT_EQ(reported, QStringList{"Range error: low --  0V  high --  0V — Fit Y in the "
                                    "graph, or set limits in Option › Configure"});

    // RedrawGraphForUnit takes the active limits from the settings of the new unit's quantity. 1
    // to 4 V is a valid range, so no second report comes.
    state.context.settings.of(Quantity::Voltage).LimitLow = 1;
    state.context.settings.of(Quantity::Voltage).LimitHigh = 4;
    state.reading.UnitText = " V";
    window.RedrawGraphForUnit();
    EXPECT_EQ(state.reading.ActiveLimitHigh, 4);
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(GraphWindowFixture, ZoomDialogSetsTheHorizontalZoom) {
    // The cases build on one another, each starting from the zoom the last one left. A rate of 1
    // is 10 twips a sample, so 2 gives 20. An entry that yields no positive rate, such as 0,
    // nothing, abc or -3, keeps the zoom, and 1.5x counts as 1.5.
    struct {
        const char* shown; // the zoom rate the dialog opens with
        const char* entry;
        double zoom;
    } const cases[] = {{" 1", "0", 10}, {" 1", "", 10},  {" 1", "abc", 10},  {" 1", "-3", 10},
                       {" 1", "2", 20}, {" 2", "0", 20}, {" 2", "1.5x", 15}, {" 1.5", "", 15}};
    for (const auto& c : cases) {
        ScaleDialog* dialog = openScaleDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Scale X");
        EXPECT_EQ(dialog->findChild<QLabel*>("Label1")->text(), "X zoom rate:");
        EXPECT_EQ(dialog->text(), c.shown) << c.entry;
        // Typing replaces the shown rate.
        EXPECT_EQ(dialog->findChild<QLineEdit*>("txtX")->selectedText(), c.shown);
        dialog->setText(c.entry);
        dialog->findChild<QPushButton*>("btnOK")->click();
        // The closed dialog is deleted through a posted event. Without delivering it here,
        // findChild would still find the dialog.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<ScaleDialog*>(), nullptr);
        EXPECT_DOUBLE_EQ(state.graph.GraphXZoom, c.zoom) << c.entry;
    }
}

// The rate a Fit or the wheel left shows in a few digits; Cancel leaves the
// zoom as it was, OK takes the rate shown.
TEST_F(GraphWindowFixture, ZoomDialogShowsARoundedRateAndCancels) {
    state.graph.GraphXScale = 1.5; // accepted before
    state.graph.GraphXZoom = 125.289855072464;
    ScaleDialog* dialog = openScaleDialog();
    ASSERT_TRUE(dialog);
    // The rate is taken from the zoom and not from GraphXScale: 125.2898... / 10 is shown with
    // four significant digits.
    EXPECT_EQ(dialog->text(), " 12.53");
    auto* cancel = dialog->findChild<QPushButton*>("btnCancel");
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), "Cancel");
    dialog->setText("3");
    cancel->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<ScaleDialog*>(), nullptr);
    EXPECT_DOUBLE_EQ(state.graph.GraphXZoom, 125.289855072464);
    EXPECT_DOUBLE_EQ(state.graph.GraphXScale, 1.5);

    dialog = openScaleDialog();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>("btnOK")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // OK reads the text back, so even an untouched entry moves the zoom, here from 125.2898... to
    // 125.3.
    EXPECT_DOUBLE_EQ(state.graph.GraphXZoom, 125.3);

    state.graph.GraphXZoom = 0.0096875; // a million samples fitted
    dialog = openScaleDialog();
    ASSERT_TRUE(dialog);
    // 0.0096875 / 10 = 0.00096875, rounded to four significant digits and written without an
    // exponent.
    EXPECT_EQ(dialog->text(), " 0.0009688");
    dialog->reject();
}

TEST_F(GraphWindowFixture, ZoomDialogOpensBesideTheGraph) {
    window.move(200, 100);
    window.show();
    ScaleDialog* dialog = openScaleDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->pos().x(), window.frameGeometry().x() + window.frameGeometry().width() / 2);
    EXPECT_TRUE(dialog->isModal());
    dialog->close();
}

// Sends the key press straight to the widget, so neither the focus nor an active window is needed.
void typeInto(QWidget* widget, Qt::Key key, const QString& text,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

TEST(ScaleDialog, KeyFilter) {
    auto action = [](Qt::Key key, const QString& text, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return ScaleDialog::keyAction(QKeyEvent(QEvent::KeyPress, key, m, text));
    };
    using A = ScaleDialog::KeyAction;
    // Digits, the point and Backspace go on to the entry field, and Return and Enter press OK. The
    // other keys tried are swallowed, among them Escape and Ctrl+V.
    EXPECT_EQ(action(Qt::Key_0, "0"), A::Pass);
    EXPECT_EQ(action(Qt::Key_9, "9"), A::Pass);
    EXPECT_EQ(action(Qt::Key_Period, "."), A::Pass);
    EXPECT_EQ(action(Qt::Key_Backspace, "\b"), A::Pass);
    EXPECT_EQ(action(Qt::Key_Return, "\r"), A::PressOk);
    EXPECT_EQ(action(Qt::Key_Enter, "\r"), A::PressOk);
    EXPECT_EQ(action(Qt::Key_A, "a"), A::Swallow);
    EXPECT_EQ(action(Qt::Key_Minus, "-"), A::Swallow);
    EXPECT_EQ(action(Qt::Key_Space, " "), A::Swallow);
    EXPECT_EQ(action(Qt::Key_Comma, ","), A::Swallow);
    EXPECT_EQ(action(Qt::Key_Escape, "\x1b"), A::Swallow);
    EXPECT_EQ(action(Qt::Key_V, "\x16", Qt::ControlModifier), A::Swallow);

    EXPECT_EQ(ScaleDialog::filteredText("1a2 .-3,x"), "12.3");
    // Reads the number at the start and stops where it ends, so the second point cuts 2.5.1 to
    // 2.5. Text without a number gives 0, and so do 400 nines, which are more than a double can
    // hold.
    EXPECT_DOUBLE_EQ(ScaleDialog::leadingNumber(" 2.5.1"), 2.5);
    EXPECT_DOUBLE_EQ(ScaleDialog::leadingNumber(".5"), 0.5);
    EXPECT_DOUBLE_EQ(ScaleDialog::leadingNumber("."), 0);
    EXPECT_DOUBLE_EQ(ScaleDialog::leadingNumber("x3"), 0);
    EXPECT_DOUBLE_EQ(ScaleDialog::leadingNumber(QString(400, '9')), 0);
}

TEST(ScaleDialog, TypingAndPastingKeepOnlyTheAllowedCharacters) {
    Graph graph;
    ScaleDialog dialog(graph);
    auto* box = dialog.findChild<QLineEdit*>("txtX");
    ASSERT_TRUE(box);
    dialog.setText("");
    typeInto(box, Qt::Key_3, "3");
    typeInto(box, Qt::Key_A, "a");
    typeInto(box, Qt::Key_Period, ".");
    typeInto(box, Qt::Key_Minus, "-");
    typeInto(box, Qt::Key_5, "5");
    EXPECT_EQ(dialog.text(), "3.5");
    // Text inserted in one piece goes through the filter too: of "x7 y" the 7 remains, and the
    // cursor must end behind it, at 4.
    box->insert("x7 y");
    EXPECT_EQ(dialog.text(), "3.57");
    EXPECT_EQ(box->cursorPosition(), 4);

    dialog.show();
    typeInto(box, Qt::Key_Return, "\r");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_DOUBLE_EQ(graph.GraphXScale, 3.57);
}

TEST_F(GraphWindowFixture, ResizedWindowLaysTheFrameOutForItsSize) {
    window.show();
    const std::int32_t width = window.pictureWidthTwips();
    const std::int32_t height = window.pictureHeightTwips();
    window.resize(window.width() + 200, window.height() + 100);
    // The window grows in pixels and the picture is measured in twips: 200 pixels are 200 /
    // pixelsPerTwip() twips, give or take 1 for rounding.
    EXPECT_NEAR(window.pictureWidthTwips(), width + 200 / pixelsPerTwip(), 1);
    EXPECT_NEAR(window.pictureHeightTwips(), height + 100 / pixelsPerTwip(), 1);
    EXPECT_EQ(window.layout().width, window.pictureWidthTwips());
    EXPECT_EQ(window.layout().height, window.pictureHeightTwips());
    const auto* button = window.findChild<QPushButton*>("btnSet");
    // The button keeps its distance from the right edge: 10635 - 9225 = 1410 twips, 94 pixels at
    // 15 twips a pixel.
    EXPECT_EQ(window.picture()->width() - button->x(),
              std::lround((kGraphPictureWidth - 9225) * pixelsPerTwip()));
}

TEST_F(GraphWindowFixture, FitWheelZoomAndDragPan) {
    fill(5000, [](int n) { return std::sin(n / 100.0); });
    // Fit spreads the samples over the width less 500 twips: 10135 / 5000 = 2.027 twips a sample
    // for a picture of 10635.
    const double fitted = (window.pictureWidthTwips() - 500) / 5000.0;
    auto* key = window.findChild<QShortcut*>();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->key(), QKeySequence(Qt::Key_F));
    // Emitting the signal runs the shortcut's action without the window having to be active.
    emit key->activated();
    EXPECT_DOUBLE_EQ(state.graph.GraphXZoom, fitted);
    state.graph.GraphXZoom = 10;
    window.findChild<QPushButton*>("btnFit")->click();
    EXPECT_DOUBLE_EQ(state.graph.GraphXZoom, fitted);

    // One wheel step in: the sample under the pointer stays under it.
    const double x = 3100;
    const double under = window.layout().sampleAt(x);
    const QPointF at(x * pixelsPerTwip(), 50);
    // The 120 is one notch of the wheel, counted in eighths of a degree, and one notch zooms by
    // 1.25.
    QWheelEvent wheel(at, window.picture()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window.picture(), &wheel);
    EXPECT_DOUBLE_EQ(state.graph.GraphXZoom, fitted * 1.25);
    EXPECT_NEAR(window.layout().sampleAt(x), under, 1e-9);

    // Dragging right by 450 twips brings earlier samples in.
    const double first = window.layout().firstSample;
    // The drag must not reach back before the first sample, or the view could not move by the full
    // distance. For a picture of 10635 fitted from sample 0, the wheel step leaves firstSample
    // near 296, and 450 twips are about 178 samples.
    ASSERT_GT(first, 450 / state.graph.GraphXZoom);
    mouse(QEvent::MouseButtonPress, 2000, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, 2450, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 2450, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(window.layout().firstSample, first - 450 / state.graph.GraphXZoom, 1e-6);
}

// Each sample shows in the unit it was recorded in, also after the meter
// moved to another quantity or the buffer was rescaled into a new unit.
TEST_F(GraphWindowFixture, CursorReadoutShowsSampleTimeValueAndUnit) {
    // Eighths have short exact decimals: sample 12 is 1.5 and sample 14 is 1.75.
    fill(100, [](int n) { return n / 8.0; });
    state.samples.SampleUnits.assign(101, FixedText<5>("V"));
    state.samples.SampleValues[13] = 99999999999999; // an overload from a log file
    state.samples.SampleAC[14] = 1;
    state.samples.SampleValues[15] = 0.004702;
    state.samples.SampleUnits[15] = "Mohm";
    struct {
        int sample;
        const char* text;
    } const cases[] = {
        {12, "Sample 12   03/04 13:05:12   1.5 V"},
        {13, "Sample 13   03/04 13:05:13   0L V"},
        {14, "Sample 14   03/04 13:05:14   1.75 V AC"},
        {15, "Sample 15   03/04 13:05:15   0.004702 Mohm"},
    };
    for (const char* unit : {"V", "mV"}) {
        // The second round turns the stored values from V into mV. The texts expected stay the
        // same, because the readout goes by the unit each sample was recorded in.
        RescaleSamples(state.reading, state.samples, unit, -5, 5);
        window.refresh();
        for (const auto& c : cases) {
            // Two twips beside the sample, with ten from one to the next, still point at it.
            mouse(QEvent::MouseMove, window.layout().x(c.sample) + 2, Qt::NoButton, Qt::NoButton);
            EXPECT_EQ(window.readoutText(), c.text) << "now in " << unit;
        }
    }
    mouse(QEvent::MouseMove, window.layout().x(100) + 20, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(window.readoutText(), ""); // right of the last sample
    QEvent leave(QEvent::Leave);
    // Brings a readout back first, as it is already empty here and leaving the picture would
    // otherwise prove nothing.
    mouse(QEvent::MouseMove, window.layout().x(12), Qt::NoButton, Qt::NoButton);
    QApplication::sendEvent(window.picture(), &leave);
    EXPECT_EQ(window.readoutText(), "");
}

TEST_F(GraphWindowFixture, FitYScalesToTheSamplesShownInsteadOfARangeError) {
    state.context.settings.of(Quantity::Voltage).LimitLow =
        state.context.settings.of(Quantity::Voltage).LimitHigh = 0;
    state.reading.ActiveLimitLow = state.reading.ActiveLimitHigh = 0;
    QStringList events;
    QObject::connect(&window, &GraphWindow::rangeError, [&] { events << "error"; });
    QObject::connect(&window, &GraphWindow::rangeValid, [&] { events << "valid"; });
    fill(100, [](int n) { return 0.2 + n / 1000.0; });
    EXPECT_FALSE(window.layout().drawn);
    EXPECT_EQ(events.back(), "error");

    window.findChild<QPushButton*>("btnFitY")->click();
    EXPECT_TRUE(window.fitY());
    EXPECT_TRUE(window.layout().drawn);
    EXPECT_EQ(events.back(), "valid");
    // The samples run from 0.201 to 0.3. The range has to hold both and yet be less than 0.2 wide,
    // so that the curve fills about half the height or more.
    EXPECT_LE(window.layout().low, 0.201);
    EXPECT_GE(window.layout().high, 0.3);
    EXPECT_LT(window.layout().high - window.layout().low, 0.2);

    // A new sample beyond the range widens it.
    state.samples.SampleValues.push_back(0.9);
    // fill made entries 0 to 100, so the value just appended is sample 101.
    state.samples.FileRecordCount = 101;
    state.reading.LastValue = 0.9;
    window.PlotGraphPoint(101);
    EXPECT_GE(window.layout().high, 0.9);

    // A reading of another unit changes the frame, not the samples.
    window.showNewScale();
    EXPECT_GE(window.layout().high, 0.9);
    EXPECT_LE(window.layout().low, 0.201);
    // A new limit unit rescales the samples in place, and the window is told.
    for (double& value : state.samples.SampleValues)
        value *= 1000;
    window.refresh();
    EXPECT_GE(window.layout().high, 900);
    EXPECT_LE(window.layout().low, 201);
    // The smallest sample is now 201. A lower end above 100 shows that the unused 0 at index 0 is
    // not taken for a sample.
    EXPECT_GT(window.layout().low, 100);
}

TEST_F(GraphWindowFixture, AddedSamplesDrawWhatAWholeRepaintDraws) {
    showEmpty(300);
    for (int n = 1; n <= 300; ++n)
        plot(n, 4 * std::sin(n / 10.0));
    const QImage added = window.pictureImage();
    window.setColors(Qt::black, Qt::yellow); // the kept picture is dropped
    const QImage whole = window.pictureImage();
    ASSERT_EQ(added.size(), whole.size());
    // Segments drawn one by one and the polyline may differ in the pixel
    // where two segments meet, never by more.
    const QRgb black = QColor(Qt::black).rgb();
    // True if the pixel or one of its eight neighbours is lit; valid() keeps the search inside the
    // image at its edges.
    auto litNear = [black](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (image.valid(x + dx, y + dy) && image.pixel(x + dx, y + dy) != black)
                    return true;
        return false;
    };
    int lit = 0, stray = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            lit += whole.pixel(x, y) != black;
            // Counts a pixel lit in one picture with nothing lit near it in the other. Looking
            // both ways finds missing pixels as well as extra ones.
            stray += (added.pixel(x, y) != black && !litNear(whole, x, y)) ||
                     (whole.pixel(x, y) != black && !litNear(added, x, y));
        }
    // Two empty pictures would agree too, so a good number of lit pixels is required.
    EXPECT_GT(lit, 2000);
    EXPECT_EQ(stray, 0);
}

// A fast meter's samples reach the screen together, at most 25 times a
// second, and the screen ends up showing every one of them.
TEST_F(GraphWindowFixture, FastSamplesReachTheScreenTogether) {
    showEmpty(40);
    PaintSpy spy(*window.picture());
    for (int n = 1; n <= 40; ++n) {
        plot(n, 4 * std::sin(n / 3.0));
        // The 40 samples come 10 ms apart on the manual clock, and processEvents then lets a
        // repaint that is due take place.
        clock.advance(10);
        QApplication::processEvents();
    }
    // One repaint at once, then one for every 40 ms of the 400 the samples took.
    EXPECT_LE(spy.painted().size(), 1u + 400 / 40);
    // The last samples may still be waiting for their turn; another 40 ms brings them to the
    // screen.
    clock.advance(40);
    spy.settle();
    EXPECT_EQ(pictureOnScreen(), pictureWholePaint());
}

// A meter whose range changes with every packet repaints the picture whole at
// most five times a second, and the screen ends on the last frame.
TEST_F(GraphWindowFixture, NewFramesFromReadingsRepaintAtMostFiveTimesASecond) {
    showEmpty(40);
    PaintSpy spy(*window.picture());
    for (int n = 1; n <= 40; ++n) {
        // The high limit alternates between 10 and 5, so each frame differs from the one before
        // and would call for a whole repaint.
        state.reading.ActiveLimitHigh = n % 2 == 0 ? 5 : 10;
        window.DrawGraphFrame();
        plot(n, 4 * std::sin(n / 3.0));
        clock.advance(10);
        QApplication::processEvents();
    }
    // One repaint at once, then one for every 200 ms of the 400 the frames took.
    EXPECT_LE(spy.painted().size(), 1u + 400 / 200);
    clock.advance(200);
    spy.settle();
    EXPECT_EQ(pictureOnScreen(), pictureWholePaint());
}

// Hidden, the window sets no wake-up for readings; shown again, it shows
// them.
TEST_F(GraphWindowFixture, HiddenTakesReadingsWithoutWakingAndShowsThemWhenShown) {
    showEmpty(40);
    window.hide();
    for (int n = 1; n <= 40; ++n) {
        state.reading.ActiveLimitHigh = n % 2 == 0 ? 5 : 10;
        window.DrawGraphFrame();
        plot(n, 4 * std::sin(n / 3.0));
    }
    EXPECT_EQ(clock.nextAlarmIn(), std::nullopt);

    window.show();
    // The window system may show the window a little later, so the comparison is repeated until it
    // holds or the wait runs out.
    EXPECT_TRUE(test::waitFor([this] { return pictureOnScreen() == pictureWholePaint(); }));
}

// A new scale draws the picture anew and repaints where it changed (the
// segments and the axes' numbers), not the frame's empty parts, once for one
// packet. Segments drawn onto the old picture and not shown yet are shown
// with it. With the pointer's cursor on it, the picture is repainted whole,
// and the cursor leaves with it. The screen then shows what a whole paint
// shows.
TEST_F(GraphWindowFixture, ANewScaleRepaintsWhereThePictureChanged) {
    state.graph.GraphXZoom = 150; // twips a sample: the samples lie apart
    showEmpty(40);
    for (int n = 1; n <= 20; ++n)
        plot(n, 4 * std::sin(n / 3.0));
    const QRegion whole(window.picture()->rect());
    const struct {
        const char* what;
        std::int32_t high;
        bool cursor;
        int plotted; // before the new scale, the last still on its way
    } cases[] = {
        {"new range, then its packet's sample", 10, false, 0},
        {"same range, samples on their way", 10, false, 2},
        {"cursor shown", 5, true, 0},
    };
    int n = 20;
    for (const auto& c : cases) {
        if (c.cursor) {
            // Sample 10 exists, so pointing at it puts the cursor and its readout on the picture.
            window.pointAt(window.layout().x(10.0));
            ASSERT_FALSE(window.readoutText().isEmpty());
        }
        // The last repaint long past: the first ask repaints at once.
        clock.advance(300);
        PaintSpy spy(*window.picture());
        // No events are processed after these samples, so the last one is still waiting when the
        // new scale is drawn.
        for (int i = 0; i < c.plotted; ++i)
            plot(++n, -3 + i);
        state.reading.ActiveLimitHigh = c.high;
        window.DrawGraphFrame();
        window.showNewScale();
        // Keeps the order of a packet, the new frame first and then its sample; the two together
        // may cost only one repaint.
        if (c.plotted == 0)
            plot(++n, 2);
        QApplication::processEvents();
        clock.advance(200);
        ASSERT_FALSE(spy.painted().empty()) << c.what;
        // With samples plotted beforehand, the first of them may already have repainted at once,
        // so a single repaint is required only without them.
        if (c.plotted == 0) {
            EXPECT_EQ(spy.painted().size(), 1u) << c.what;
        }
        if (c.cursor) {
            EXPECT_EQ(spy.painted().back(), whole) << c.what;
        } else {
            // The area is doubled to ask for less than half the picture in each repaint.
            for (const QRegion& painted : spy.painted())
                EXPECT_LT(areaOf(painted) * 2, areaOf(whole)) << c.what;
        }
        EXPECT_EQ(pictureOnScreen(), pictureWholePaint()) << c.what;
    }
}

TEST_F(GraphWindowFixture, SavesThePictureAsPngAndSvg) {
    fill(50, [](int n) { return n % 7 - 3.0; });
    const QTemporaryDir dir;
    QStringList messages;
    // The two handlers stand in for a message box and a file dialog, so the test runs without a
    // user. The names returned have no suffix.
    window.setMessageHandler([&](const QString& text) { messages << text; });
    window.setFileNameAsker([&](const QString& filter) {
        return dir.filePath(filter.startsWith("PNG") ? "shot" : "drawing");
    });

    // Through the context menu: the suffix is added.
    for (const char* action : {"Save Picture as &PNG...", "Save Picture as &SVG..."}) {
        const QPoint at(40, 40);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at,
                                    window.picture()->mapToGlobal(at));
        QApplication::sendEvent(window.picture(), &menuEvent);
        auto* menu = window.findChild<QMenu*>();
        ASSERT_TRUE(menu);
        for (QAction* a : menu->actions())
            if (a->text() == action)
                a->trigger();
        menu->close();
        // Deletes the closed menu, so that the search in the second round finds the new one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const QImage png(dir.filePath("shot.png"));
    EXPECT_EQ(png.size(), window.picture()->size());
    // PNG loses nothing, so the pixels are equal once both images have the same format.
    EXPECT_EQ(png, window.pictureImage().convertToFormat(png.format()));
    QFile svg(dir.filePath("drawing.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    // A polyline element shows that the curve was saved as lines.
    EXPECT_TRUE(text.contains("polyline"));
    EXPECT_TRUE(messages.isEmpty());

    // The folder "missing" does not exist, so neither file can be opened. Each call returns false
    // and gives one message.
    EXPECT_FALSE(window.savePng(dir.filePath("missing/shot.png")));
    EXPECT_FALSE(window.saveSvg(dir.filePath("missing/drawing.svg")));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith("Cannot write " + dir.filePath("missing/shot.png")));
    EXPECT_TRUE(messages[1].startsWith("Cannot write " + dir.filePath("missing/drawing.svg")));
}

TEST(GraphWindowPlacement, OpensUnderTheMainWindowAndStaysWhereTheUserMovedIt) {
    AppContext context;
    MeterState state{context};
    QWidget main;
    main.setGeometry(20, 30, 700, 300);
    main.show();
    GraphWindow window(state, &main);
    window.show();
    // QRect's bottom() is the last row inside the rectangle, so the + 1 gives the first row
    // beneath the main window.
    EXPECT_EQ(window.frameGeometry().topLeft(),
              QPoint(main.frameGeometry().x(), main.frameGeometry().bottom() + 1));
    window.hide();
    main.move(40, 30); // not moved by the user: it follows the main window
    window.show();
    // The window takes its place when it is shown, so the main window's move takes effect here.
    EXPECT_EQ(window.frameGeometry().x(), main.frameGeometry().x());

    window.move(300, 600); // the user's place
    window.close();
    main.move(60, 30);
    window.show();
    // Once the user has moved the window, its place outlasts closing, and the main window no
    // longer draws it along.
    EXPECT_EQ(window.pos(), QPoint(300, 600));
}

// The window is a member of the fixture, so closing must not delete it; it has to be there to be
// shown again.
TEST_F(GraphWindowFixture, ClosingOnlyHides) {
    window.show();
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_TRUE(window.isVisible());
}

} // namespace
} // namespace zrm
