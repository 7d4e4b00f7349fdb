#include "views/graphframe.h"
#include "views/graphwindow.h"
#include "views/scaledialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zrm {
namespace {

constexpr std::int32_t kHeight = kGraphPictureHeight; // 2640
constexpr std::int32_t kWidth = kGraphPictureWidth;   // 10635

struct GraphFixture : ::testing::Test {
    Settings settings;
    CurrentReading reading;
    Graph graph;

    void SetUp() override {
        graph.GraphXZoom = 10;
        graph.GraphYZoom = 10;
        graph.GraphXOrigin = 100;
    }

    GraphFrame frame(std::int16_t low, std::int16_t high, const char* unit = "V",
                     std::int16_t onScreen = 1, std::int32_t height = kHeight) {
        settings.LimitLowV = low;
        settings.LimitHighV = high;
        reading.ActiveLimitLow = low;
        reading.ActiveLimitHigh = high;
        reading.UnitText = unit;
        return DrawGraphFrame(settings, reading, graph, height, kWidth, onScreen);
    }
};

double length(const GraphLine& l) {
    return std::hypot(l.x2 - l.x1, l.y2 - l.y1);
}

TEST_F(GraphFixture, ZeroToTenVoltsPutsTheAxisAtTheBottom) {
    const GraphFrame f = frame(0, 10);
    EXPECT_TRUE(f.rangeError.empty());
    EXPECT_EQ(graph.GraphBaseValue, 0);
    EXPECT_EQ(graph.GraphLeftMargin, 100);
    EXPECT_EQ(graph.GraphXOrigin, 100);
    EXPECT_EQ(graph.GraphTopMargin, 50);
    EXPECT_EQ(graph.GraphAxisY, 2390);
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, 224.0);

    ASSERT_EQ(f.ticksAbove.size(), 20u);
    ASSERT_EQ(f.ticksBelow.size(), 1u);
    EXPECT_DOUBLE_EQ(f.ticksAbove[0].y1, 2390.0 - 112);
    EXPECT_DOUBLE_EQ(f.ticksAbove[19].y1, 2390.0 - 20 * 112);
    EXPECT_DOUBLE_EQ(f.ticksBelow[0].y1, 2390.0 + 112);
    for (std::size_t i = 0; i < f.ticksAbove.size(); ++i) {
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

    ASSERT_GE(f.labels.size(), 2u);
    EXPECT_EQ(f.labels[0].text, "   10 V");
    EXPECT_DOUBLE_EQ(f.labels[0].y, 0);
    EXPECT_EQ(f.labels[1].text, "   0 V");
    EXPECT_DOUBLE_EQ(f.labels[1].y, 2390);
}

TEST_F(GraphFixture, RangeAcrossZeroCentresTheAxis) {
    const GraphFrame f = frame(-5, 5);
    EXPECT_EQ(graph.GraphBaseValue, 0);
    EXPECT_EQ(graph.GraphAxisY, 1270);
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, (2640.0 - 250) / 10); // zoom margin 5m
    EXPECT_EQ(f.ticksAbove.size(), 10u);                     // step 119.5
    EXPECT_EQ(f.ticksBelow.size(), 11u);
    EXPECT_EQ(f.labels[0].text, "   5 V");
}

TEST_F(GraphFixture, RangeAboveZeroStartsAtTheLowLimit) {
    const GraphFrame f = frame(2, 12);
    EXPECT_EQ(graph.GraphBaseValue, 2);
    EXPECT_EQ(graph.GraphAxisY, 2390);
    EXPECT_EQ(f.labels[1].text, "   2 V");
}

TEST_F(GraphFixture, PrinterMarginsAreWider) {
    frame(-5, 5, "V", 0);
    EXPECT_EQ(graph.GraphLeftMargin, 500);
    EXPECT_EQ(graph.GraphXOrigin, 500);
    EXPECT_EQ(graph.GraphTopMargin, 250);
    EXPECT_EQ(graph.GraphAxisY, 1070);
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, (2640.0 - 1250) / 10);
}

TEST_F(GraphFixture, AxisPositionRoundsHalvesToEven) {
    frame(-5, 5, "V", 1, 2641); // 2541 / 2
    EXPECT_EQ(graph.GraphAxisY, 1270);
    frame(-5, 5, "V", 1, 2643); // 2543 / 2
    EXPECT_EQ(graph.GraphAxisY, 1272);
}

TEST_F(GraphFixture, LimitsWithoutRangeGiveOnlyTheErrorText) {
    graph.GraphAxisY = 1234;
    const GraphFrame f = frame(0, 0);
    EXPECT_EQ(f.rangeError, "Range error: low --  0V  high --  0V");
    EXPECT_TRUE(f.axes.empty());
    EXPECT_TRUE(f.labels.empty());
    EXPECT_TRUE(f.ticksAlong.empty());
    EXPECT_EQ(graph.GraphAxisY, 1234);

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
    ASSERT_EQ(f.labels.size(), 2u + 10u);
    EXPECT_EQ(f.labels[2].text, " 100 ");
    EXPECT_DOUBLE_EQ(f.labels[2].x, 1100.0 - 150);
    EXPECT_DOUBLE_EQ(f.labels[2].y, 2390);
    EXPECT_EQ(f.labels[11].text, " 1000 ");
}

TEST_F(GraphFixture, DegenerateZoomsStayBounded) {
    graph.GraphXZoom = 1e-12;
    graph.GraphYZoom = 1e-12;
    settings.LimitLowV = settings.LimitHighV = 0; // the vertical zoom keeps its tiny value
    reading.ActiveLimitLow = 0;
    reading.ActiveLimitHigh = 10;
    reading.UnitText = "V";
    const GraphFrame f = DrawGraphFrame(settings, reading, graph, kHeight, kWidth, 1);
    EXPECT_LE(f.ticksAlong.size(), 10000u);
    EXPECT_LE(f.ticksAbove.size(), 10000u);

    // A printout of height 0 turns the zoom negative; it draws no ticks.
    frame(0, 10, "V", 0, 0);
    EXPECT_LT(graph.GraphYZoom, 0);
    EXPECT_TRUE(DrawGraphFrame(settings, reading, graph, 0, kWidth, 0).ticksAbove.empty());
}

TEST_F(GraphFixture, VerticalZoomFollowsTheQuantityOfTheUnit) {
    settings.LimitLowO = 0;
    settings.LimitHighO = 100;
    ComputeGraphYZoom(graph, settings, "kohm", 2640, 250);
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, 23.9);
    ComputeGraphYZoom(graph, settings, "V", 2640, 250); // voltage limits equal: kept
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, 23.9);
    ComputeGraphYZoom(graph, settings, "dB", 2640, 250);
    EXPECT_DOUBLE_EQ(graph.GraphYZoom, 23.9);

    settings.LimitLowC = -20;
    settings.LimitHighC = 80;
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
    const auto line = PlotGraphPoint(graph, 2, 3, 10, 224, kWidth);
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->x1, 120);
    EXPECT_DOUBLE_EQ(line->y1, 2390 - 224);
    EXPECT_DOUBLE_EQ(line->x2, 130);
    EXPECT_DOUBLE_EQ(line->y2, 2390 - 448);
    EXPECT_DOUBLE_EQ(graph.GraphPrevValue, 2);

    // Starting at the right edge: nothing, the graph does not scroll.
    EXPECT_FALSE(PlotGraphPoint(graph, 3, 1055, 10, 224, kWidth));
    EXPECT_DOUBLE_EQ(graph.GraphPrevValue, 3);
    EXPECT_TRUE(PlotGraphPoint(graph, 3, 1054, 10, 224, kWidth));

    // An end too far out to draw.
    EXPECT_FALSE(PlotGraphPoint(graph, 1e7, 5, 10, 224, kWidth));
    EXPECT_FALSE(PlotGraphPoint(graph, 1, 6, 10, 224, kWidth));
    EXPECT_TRUE(PlotGraphPoint(graph, 2, 7, 10, 224, kWidth));
}

TEST_F(GraphFixture, RepaintPolylineMatchesPlottingOneByOne) {
    frame(-5, 5);
    std::vector<double> values = {0, 1, -2, 3.5, 4, -4.5};
    const double zoom = graph.GraphYZoom;
    const auto runs = graphPolyline(graph, values, 5, 10, zoom, kWidth, 0);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 6u);
    Graph one = graph;
    one.GraphPrevValue = 0;
    for (std::int32_t n = 1; n <= 5; ++n) {
        const auto line = PlotGraphPoint(one, values[n], n, 10, zoom, kWidth);
        ASSERT_TRUE(line);
        EXPECT_DOUBLE_EQ(runs[0][n - 1].x, line->x1);
        EXPECT_DOUBLE_EQ(runs[0][n - 1].y, line->y1);
        EXPECT_DOUBLE_EQ(runs[0][n].x, line->x2);
        EXPECT_DOUBLE_EQ(runs[0][n].y, line->y2);
    }
    EXPECT_DOUBLE_EQ(graph.GraphPrevValue, -4.5);

    // A count beyond the buffer is cut to it.
    EXPECT_EQ(graphPolyline(graph, values, 1000, 10, zoom, kWidth, 0)[0].size(), 6u);
    EXPECT_TRUE(graphPolyline(graph, {}, 5, 10, zoom, kWidth, 0).empty());
}

TEST_F(GraphFixture, RepaintStopsAtTheRightEdge) {
    frame(0, 10);
    std::vector<double> values(2001, 5.0);
    values[2000] = 7;
    const auto runs = graphPolyline(graph, values, 2000, 10, graph.GraphYZoom, kWidth, 0);
    ASSERT_EQ(runs.size(), 1u);
    // The last segment starts at sample 1053 (x 10630), left of the edge.
    EXPECT_EQ(runs[0].size(), 1055u);
    EXPECT_DOUBLE_EQ(runs[0].back().x, 1054 * 10 + 100);
    EXPECT_DOUBLE_EQ(graph.GraphPrevValue, 7);
}

TEST_F(GraphFixture, UndrawableSamplesSplitTheRepaint) {
    frame(0, 10);
    const std::vector<double> values = {0, 1, 1e300, 2, 3, 4};
    const auto runs = graphPolyline(graph, values, 5, 10, graph.GraphYZoom, kWidth, 0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 2u); // samples 0 and 1
    EXPECT_EQ(runs[1].size(), 3u); // samples 3 to 5
    EXPECT_DOUBLE_EQ(runs[1][0].x, 130);
}

TEST_F(GraphFixture, LongBuffersAreThinnedPerPixelColumn) {
    frame(-5, 5);
    const std::int32_t count = 1000000;
    std::vector<double> values(count + 1);
    for (std::int32_t i = 1; i <= count; ++i)
        values[i] = 4.5 * std::sin(i * 0.001) + (i % 997 == 0 ? 0.4 : 0.0);
    const double xZoom = 10000.0 / count;
    const double pixelsPerTwip = 1 / 15.0;
    const auto thin =
        graphPolyline(graph, values, count, xZoom, graph.GraphYZoom, kWidth, pixelsPerTwip);
    const auto full = graphPolyline(graph, values, count, xZoom, graph.GraphYZoom, kWidth, 0);
    ASSERT_EQ(thin.size(), 1u);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_LE(thin[0].size(), 4u * (10000 / 15 + 2));
    EXPECT_DOUBLE_EQ(thin[0].front().x, full[0].front().x);
    EXPECT_DOUBLE_EQ(thin[0].back().y, full[0].back().y);

    // Every pixel column keeps the vertical extent of its points.
    auto extent = [pixelsPerTwip](const GraphRun& run) {
        std::vector<std::pair<double, double>> columns(800, {1e9, -1e9});
        for (const GraphPoint& p : run) {
            auto& c = columns[static_cast<std::size_t>(std::floor(p.x * pixelsPerTwip))];
            c = {std::min(c.first, p.y), std::max(c.second, p.y)};
        }
        return columns;
    };
    EXPECT_EQ(extent(thin[0]), extent(full[0]));
}

// The window and its zoom dialog.
struct GraphWindowFixture : ::testing::Test {
    State state;
    GraphWindow window{state, nullptr};

    void SetUp() override {
        state.graph.GraphXZoom = 10;
        state.graph.GraphYZoom = 10;
        state.settings.BufferSize = 1000;
        state.settings.LimitLowV = -5;
        state.settings.LimitHighV = 5;
        state.reading.UnitText = "V";
        state.reading.ActiveLimitLow = -5;
        state.reading.ActiveLimitHigh = 5;
    }

    ScaleDialog* openScaleDialog() {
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
    state.reading.ActiveLimitLow = state.reading.ActiveLimitHigh = 0;
    window.DrawGraphFrame();
    EXPECT_EQ(reported, QStringList{"Range error: low --  0V  high --  0V"});

    state.settings.LimitLowV = 1;
    state.settings.LimitHighV = 4;
    state.reading.UnitText = " V";
    window.RedrawGraphForUnit();
    EXPECT_EQ(state.reading.ActiveLimitHigh, 4);
    EXPECT_EQ(reported.size(), 1);
}

TEST_F(GraphWindowFixture, ZoomDialogSetsTheHorizontalZoom) {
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
        dialog->setText(c.entry);
        dialog->findChild<QPushButton*>("btnOK")->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<ScaleDialog*>(), nullptr);
        EXPECT_DOUBLE_EQ(state.graph.GraphXZoom, c.zoom) << c.entry;
    }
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
    box->insert("x7 y");
    EXPECT_EQ(dialog.text(), "3.57");
    EXPECT_EQ(box->cursorPosition(), 4);

    dialog.show();
    typeInto(box, Qt::Key_Return, "\r");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_DOUBLE_EQ(graph.GraphXScale, 3.57);
}

TEST(GraphWindowPlacement, UnderTheMainWindowPulledOntoTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    EXPECT_EQ(GraphWindow::placement({100, 50, 600, 400}, {730, 220}, screen), QPoint(100, 450));
    EXPECT_EQ(GraphWindow::placement({100, 700, 600, 300}, {730, 220}, screen), QPoint(100, 860));
    EXPECT_EQ(GraphWindow::placement({100, 50, 600, 400}, {730, 220}, {0, 0, 800, 600}),
              QPoint(100, 380));
}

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
