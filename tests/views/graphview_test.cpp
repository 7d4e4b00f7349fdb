#include "views/graphframe.h"
#include "views/graphview.h"
#include "views/samplesummary.h"
#include "views/windowplacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace zrm {
namespace {

TEST(GraphWindowParts, DefaultSizeKeepsTheDesignedPlacesAndGrowsFromThere) {
    const GraphWindowParts standard = graphWindowParts(kGraphClientWidth, kGraphClientHeight);
    EXPECT_EQ(standard.pic, (TwipBox{120, 105, kGraphPictureWidth, kGraphPictureHeight}));
    EXPECT_EQ(standard.btnSet, (TwipBox{9225, 0, 1065, 225}));
    EXPECT_LT(standard.btnFit.left + standard.btnFit.width, standard.btnSet.left);
    EXPECT_LT(standard.btnFitY.left + standard.btnFitY.width, standard.btnFit.left);
    EXPECT_LT(standard.readout.left + standard.readout.width, standard.btnFitY.left);

    const GraphWindowParts big =
        graphWindowParts(kGraphClientWidth + 3000, kGraphClientHeight + 900);
    EXPECT_EQ(big.pic, (TwipBox{120, 105, kGraphPictureWidth + 3000, kGraphPictureHeight + 900}));
    EXPECT_EQ(big.btnSet.left, 9225 + 3000);
    EXPECT_EQ(big.readout.width, standard.readout.width + 3000);

    // Smaller than the least size: laid out for the least size.
    EXPECT_EQ(graphWindowParts(10, 10),
              graphWindowParts(kGraphMinClientWidth, kGraphMinClientHeight));
    EXPECT_GT(graphWindowParts(10, 10).readout.width, 0);
}

TEST(GraphXView, FitZoomAndPan) {
    // Fit: the samples from the axis to the last tick position.
    EXPECT_EQ(fitX(0, 10635, 100), GraphXView{});
    EXPECT_DOUBLE_EQ(fitX(1000, 10635, 100).xZoom, 10.135);
    EXPECT_DOUBLE_EQ(fitX(10000000, 10635, 100).xZoom, 10135e-7);
    EXPECT_DOUBLE_EQ(fitX(1, 10635, 100).xZoom, 10135);
    EXPECT_DOUBLE_EQ(fitX(10000000000, 10635, 100).xZoom, kMinXZoom);

    // Zoom about the pointer keeps the sample under it in place.
    struct {
        GraphXView view;
        double x, factor;
        GraphXView expected;
    } const zooms[] = {
        {{10, 0}, 1100, 2, {20, 50}},   // sample 100 stays at x 1100
        {{10, 100}, 1100, 0.5, {5, 0}}, // would start at -100: held at 0
        {{10, 40}, 100, 4, {40, 40}},   // at the axis the first sample stays
        {{10, 40}, 600, 1e9, {kMaxXZoom, 40 + 50 - 500.0 / kMaxXZoom}},
        {{10, 40}, 600, 0, {10, 40}},     // no factor, no change
        {{10, 950}, 9100, 4, {40, 1000}}, // would start past the last sample
    };
    for (const auto& z : zooms) {
        const GraphXView got = zoomAbout(z.view, z.x, z.factor, 100, 1000);
        EXPECT_DOUBLE_EQ(got.xZoom, z.expected.xZoom) << z.x << " " << z.factor;
        EXPECT_DOUBLE_EQ(got.firstSample, z.expected.firstSample) << z.x << " " << z.factor;
    }

    // Dragging right shows earlier samples; the view stays within the recording.
    EXPECT_DOUBLE_EQ(panBy({10, 50}, 200, 1000).firstSample, 30);
    EXPECT_DOUBLE_EQ(panBy({10, 50}, -200, 1000).firstSample, 70);
    EXPECT_DOUBLE_EQ(panBy({10, 50}, 1000, 1000).firstSample, 0);
    EXPECT_DOUBLE_EQ(panBy({10, 50}, -1e6, 1000).firstSample, 1000);
    EXPECT_DOUBLE_EQ(panBy({10, 50}, -1e6, 0).firstSample, 0);
}

TEST(GraphXView, VisibleSamplesAndTheSampleUnderThePointer) {
    // Default view of 10635 twips: segments start left of the edge up to sample 1053.
    EXPECT_EQ(visibleSamples({10, 0}, 100, 10635, 5000).last, 1054);
    EXPECT_EQ(visibleSamples({10, 0}, 100, 10635, 5000).first, 1);
    EXPECT_EQ(visibleSamples({10, 0}, 100, 10635, 60).last, 60);
    EXPECT_EQ(visibleSamples({10, 20.5}, 100, 10635, 5000).first, 21);
    const SampleSpan none = visibleSamples({10, 0}, 100, 10635, 0);
    EXPECT_GT(none.first, none.last);

    GraphLayout layout;
    layout.GraphXOrigin = 100;
    layout.GraphXZoom = 10;
    layout.firstSample = 20;
    struct {
        double x;
        std::int64_t count;
        std::optional<std::int64_t> sample;
    } const cases[] = {
        {100, 1000, 20}, {114, 1000, 21},  {116, 1000, 22}, {99, 1000, {}},
        {100, 0, {}},    {1100, 120, 120}, {1106, 120, {}}, // right of the last sample
    };
    for (const auto& c : cases)
        EXPECT_EQ(sampleUnderPointer(layout, c.x, c.count), c.sample) << c.x;
    layout.firstSample = 0;
    EXPECT_EQ(sampleUnderPointer(layout, 101, 10), 1); // sample 0 is no sample
}

TEST(GraphFitY, NiceRangesAroundTheSamples) {
    struct {
        ValueRange values, expected;
    } const cases[] = {
        {{0.12, 4.87}, {0, 5}},       {{-3.2, 7.9}, {-4, 8}},
        {{231.4, 236.9}, {231, 237}}, {{0.0012, 0.0013}, {0.00118, 0.0013}},
        {{5, 5}, {4.4, 5.6}},         {{0, 0}, {-1, 1}},
        {{-250, -20}, {-250, 0}},
    };
    for (const auto& c : cases) {
        const auto got = niceRange(c.values);
        ASSERT_TRUE(got) << c.values.low;
        EXPECT_NEAR(got->low, c.expected.low, 1e-12) << c.values.low << " " << c.values.high;
        EXPECT_NEAR(got->high, c.expected.high, 1e-12) << c.values.low << " " << c.values.high;
        EXPECT_LE(got->low, c.values.low);
        EXPECT_GE(got->high, c.values.high);
    }
    EXPECT_FALSE(niceRange({1, 0}));
    EXPECT_FALSE(niceRange({0, std::numeric_limits<double>::infinity()}));
}

TEST(GraphFitY, FrameTakesTheFitRangeWithoutRangeError) {
    Settings settings;
    CurrentReading reading;
    reading.UnitText = "V"; // limits 0 and 0: a range error without Fit Y
    GraphLayout layout;
    EXPECT_FALSE(DrawGraphFrame(settings, reading, layout, 2640, 10635, 1).rangeError.empty());
    EXPECT_FALSE(layout.drawn);
    const GraphFrame frame =
        DrawGraphFrame(settings, reading, layout, 2640, 10635, 1, ValueRange{0.2, 0.3});
    EXPECT_TRUE(frame.rangeError.empty());
    EXPECT_TRUE(layout.drawn);
    EXPECT_DOUBLE_EQ(layout.GraphBaseValue, 0.2);
    EXPECT_DOUBLE_EQ(layout.GraphYZoom, (2640 - 400) / 0.1);
    EXPECT_EQ(frame.labels[0].text, "   0.3 V");
    EXPECT_EQ(frame.labels[1].text, "   0.2 V");
    EXPECT_DOUBLE_EQ(layout.y(0.3), 150); // the top of the range near the top
}

TEST(GraphTicks, NeverCloserThanAFewPixels) {
    Settings settings;
    settings.of(Quantity::Voltage).LimitLow = -5;
    settings.of(Quantity::Voltage).LimitHigh = 5;
    CurrentReading reading;
    reading.UnitText = "V";
    reading.ActiveLimitLow = -5;
    reading.ActiveLimitHigh = 5;
    struct {
        double xZoom, firstSample;
        double firstTickSample; // the sample of the first tick right of the axis
        double tickSamples;     // samples between ticks
    } const cases[] = {
        {10, 0, 10, 10},  // the designed ticks
        {20, 0, 10, 10},  // zoom rate 2 keeps them
        {1, 0, 100, 100}, // squeezed: every 100 samples
        {0.001, 0, 100000, 100000},
        {500, 0, 2, 2},   // stretched: every 2 samples
        {10, 37, 40, 10}, // panned: on multiples of the step
    };
    for (const auto& c : cases) {
        GraphLayout layout;
        layout.GraphXZoom = c.xZoom;
        layout.firstSample = c.firstSample;
        const GraphFrame frame = DrawGraphFrame(settings, reading, layout, 2640, 10635, 1);
        ASSERT_GE(frame.ticksAlong.size(), 2u) << c.xZoom;
        EXPECT_DOUBLE_EQ(frame.ticksAlong[0].x1, layout.x(c.firstTickSample)) << c.xZoom;
        const double spacing = frame.ticksAlong[1].x1 - frame.ticksAlong[0].x1;
        EXPECT_DOUBLE_EQ(spacing, c.tickSamples * c.xZoom) << c.xZoom;
        EXPECT_GE(spacing, kMinTickSpacing) << c.xZoom;
    }

    // A low window: every fifth step of the y range only.
    GraphLayout low;
    const GraphFrame frame = DrawGraphFrame(settings, reading, low, 1200, 10635, 1);
    ASSERT_GE(frame.ticksAbove.size(), 2u);
    EXPECT_GE(frame.ticksAbove[0].y1 - frame.ticksAbove[1].y1, kMinTickSpacing);
}

TEST(SampleSummary, RangesMatchAPlainScan) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-100, 100);
    std::vector<double> values(100001);
    for (std::size_t i = 1; i < values.size(); ++i)
        values[i] = value(random);
    values[777] = 99999999999999; // overload mark
    values[778] = std::numeric_limits<double>::quiet_NaN();
    values[779] = 1e6;
    SampleSummary summary;
    summary.update(values, 50000); // grows in two steps, as a recording does
    summary.update(values, 100000);
    EXPECT_EQ(summary.count(), 100000);
    std::uniform_int_distribution<std::int64_t> index(1, 100000);
    for (int k = 0; k < 300; ++k) {
        std::int64_t a = index(random), b = index(random);
        if (k % 3 == 0)
            b = std::min<std::int64_t>(a + k, 100000);
        if (a > b)
            std::swap(a, b);
        ValueRange expected{1e300, -1e300};
        for (std::int64_t i = a; i <= b; ++i)
            if (plottable(values[i]))
                expected = {std::min(expected.low, values[i]), std::max(expected.high, values[i])};
        const auto got = summary.range(values, a, b);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->low, expected.low) << a << ".." << b;
        EXPECT_EQ(got->high, expected.high) << a << ".." << b;
    }
    EXPECT_FALSE(summary.range(values, 777, 778));
    EXPECT_EQ(summary.range(values, 777, 779)->high, 1e6);
    EXPECT_FALSE(summary.range(values, 5, 4));
    EXPECT_EQ(summary.range(values, 99999, 200000)->high, std::max(values[99999], values[100000]));

    summary.clear();
    EXPECT_EQ(summary.count(), 0);
    EXPECT_FALSE(summary.range(values, 1, 10));
    summary.update(values, 1u << 30); // cut to the buffer
    EXPECT_EQ(summary.count(), 100000);
}

// Frames as a window manager reports them at 1280x1024: the main window at the
// top left, 723x340 with its buttons on the right and its status bar below.
struct PlacementCase {
    const char* name;
    PixelRect main;
    int width, height;
    PixelRect screen;
    std::vector<PlacementSide> order;
    std::vector<PixelRect> obstacles;
    PixelPoint expected;
};

TEST(ToolWindowPlacement, BesideOrBelowTheMainWindowOnTheScreen) {
    const PixelRect screen{0, 0, 1280, 1024};
    const PixelRect main{0, 0, 723, 340};
    const std::vector<PlacementSide> graphOrder{PlacementSide::Below, PlacementSide::Right,
                                                PlacementSide::Above, PlacementSide::Left};
    const std::vector<PlacementSide> listOrder{PlacementSide::Right, PlacementSide::Below,
                                               PlacementSide::Left, PlacementSide::Above};
    const PixelRect graphFrame{0, 340, 723, 189};
    const std::vector<PlacementCase> cases = {
        {"graph under the main window", main, 723, 189, screen, graphOrder, {}, {0, 340}},
        {"list right of it", main, 300, 600, screen, listOrder, {}, {723, 0}},
        {"list with the graph shown", main, 300, 600, screen, listOrder, {graphFrame}, {723, 0}},
        {"graph with a wide list right of the main window",
         main,
         723,
         189,
         screen,
         graphOrder,
         {{723, 0, 557, 700}},
         {0, 340}},
        {"main window at the bottom: graph above",
         {300, 684, 723, 340},
         723,
         189,
         screen,
         graphOrder,
         {},
         {300, 495}},
        {"main window centred: graph under it",
         {278, 342, 723, 340},
         723,
         189,
         screen,
         graphOrder,
         {},
         {278, 682}},
        {"no room right: list below",
         {557, 0, 723, 340},
         300,
         600,
         screen,
         listOrder,
         {},
         {557, 340}},
        {"second screen",
         {1280, 0, 723, 340},
         723,
         189,
         {1280, 0, 1920, 1080},
         graphOrder,
         {},
         {1280, 340}},
        {"graph under the list that is under the main window",
         main,
         723,
         189,
         screen,
         graphOrder,
         {{0, 340, 723, 300}},
         {0, 640}},
    };
    // The list right of the main window reaches lower: the graph goes under both.
    EXPECT_EQ(placeToolWindow(main, 723, 189, screen, graphOrder, {{{690, 0, 268, 590}}}, {}),
              (PixelPoint{0, 590}));
    for (const PlacementCase& c : cases)
        EXPECT_EQ(placeToolWindow(c.main, c.width, c.height, c.screen, c.order, c.obstacles, {}),
                  c.expected)
            << c.name;
}

TEST(ToolWindowPlacement, WithoutRoomItCoversTheLeastOfTheControls) {
    // 800x600: the main window fills most of it; its buttons are on the right
    // and its status bar at the bottom, the displays on the left are free.
    const PixelRect screen{0, 0, 800, 600};
    const PixelRect main{0, 0, 723, 500};
    const std::vector<PixelRect> keepClear{{560, 20, 160, 400}, {0, 470, 723, 30}};
    const std::vector<PlacementSide> order{PlacementSide::Below, PlacementSide::Right,
                                           PlacementSide::Above, PlacementSide::Left};
    const PixelPoint at = placeToolWindow(main, 500, 300, screen, order, {}, keepClear);
    const PixelRect placed{at.x, at.y, 500, 300};
    EXPECT_GE(placed.x, 0);
    EXPECT_GE(placed.y, 0);
    EXPECT_LE(placed.right(), 800);
    EXPECT_LE(placed.bottom(), 600);
    for (const PixelRect& k : keepClear) {
        const bool apart = placed.right() <= k.x || k.right() <= placed.x ||
                           placed.bottom() <= k.y || k.bottom() <= placed.y;
        EXPECT_TRUE(apart) << k.x << "," << k.y;
    }
}

} // namespace
} // namespace zrm
