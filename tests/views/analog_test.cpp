#include "views/analogdial.h"
#include "views/analogmeterview.h"
#include "views/canvas.h"

#include "paintspy.h"
#include "tests/manualclock.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace zrm {
namespace {

constexpr double kW = 7575;
constexpr double kH = 3735;
constexpr double kLogoBottom = 2280 + 930;

// Fixed-pitch metrics: 100 twips a character, lines 200 twips high.
const DialTextMetrics kMetrics{[](const std::string& s) { return 100.0 * s.size(); },
                               [](const std::string&) { return 200.0; }};

CurrentReading readingOf(double value, const std::string& unit = "V",
                         std::int16_t fullScale = 200) {
    CurrentReading r;
    r.meter.value = value;
    r.ReadingUnit = unit;
    r.TempUnitLetter = "C";
    r.AnalogFullScale = fullScale;
    return r;
}

struct Drawing {
    std::vector<DialLine> lines; // without the needle
    std::vector<DialLine> needles;
    std::vector<DialArc> arcs;
    std::vector<DialCircle> circles;
    std::vector<DialText> texts;
};

Drawing draw(const CurrentReading& reading, double needle,
             const Branding& branding = {"ZRM Bench Tools", "https://zrm.example.org"}) {
    Drawing d;
    for (const DialItem& item :
         analogDialDrawing({kW, kH, kLogoBottom}, reading, branding, needle, kMetrics)) {
        if (const auto* line = std::get_if<DialLine>(&item))
            (line->needle ? d.needles : d.lines).push_back(*line);
        else if (const auto* arc = std::get_if<DialArc>(&item))
            d.arcs.push_back(*arc);
        else if (const auto* circle = std::get_if<DialCircle>(&item))
            d.circles.push_back(*circle);
        else
            d.texts.push_back(std::get<DialText>(item));
    }
    return d;
}

double degreesOf(const DialLine& needle) {
    return std::atan2(needle.y1 - needle.y2, needle.x2 - needle.x1) * 180 / std::numbers::pi;
}

TEST(AnalogDial, GeometryOfTheFixedAreaAndHalfEvenRounding) {
    const DialGeometry g = dialGeometry(kW, kH);
    EXPECT_EQ(g.cx, 3788); // 3787.5
    EXPECT_EQ(g.cy, 6235);
    EXPECT_EQ(g.R1, 5615.0f);
    EXPECT_EQ(g.R2, 5535.0f);
    EXPECT_EQ(g.R3, 5335.0f);
    EXPECT_EQ(g.R4, 5265);
    EXPECT_EQ(g.needleLength, 5435.0f);
    EXPECT_EQ(g.innerArcRadius, 3535.0f);

    const DialGeometry halves = dialGeometry(7573, 3734.5);
    EXPECT_EQ(halves.cx, 3786); // 3786.5
    EXPECT_EQ(halves.cy, 6234); // 6234.5
    EXPECT_EQ(halves.R4, 5264); // 5264.5
}

TEST(AnalogDial, OversizedAreaStaysInSixteenBits) {
    const DialGeometry g = dialGeometry(100000, 40000);
    EXPECT_EQ(g.cx, 32767);
    EXPECT_EQ(g.cy, 32767);
    EXPECT_EQ(g.R4, 32767);
}

TEST(AnalogDial, NeedleAngle) {
    const std::vector<std::pair<double, double>> cases{
        {0, 130}, {25, 110}, {100, 50}, {101, 49.2}, {150, 10}};
    for (const auto& [percent, degrees] : cases) {
        EXPECT_NEAR(needleAngle(percent), degrees, 1e-9) << percent;
        const Drawing d = draw(readingOf(50), percent);
        ASSERT_EQ(d.needles.size(), 1u);
        EXPECT_NEAR(degreesOf(d.needles[0]), degrees, 1e-6) << percent;
        EXPECT_DOUBLE_EQ(d.needles[0].x1, 3788);
        EXPECT_DOUBLE_EQ(d.needles[0].y1, 6235);
        EXPECT_NEAR(std::hypot(d.needles[0].x2 - 3788, d.needles[0].y2 - 6235), 5435, 1e-6);
    }
}

TEST(AnalogDial, NeedleValueThatIsNotANumberDrawsNoNeedle) {
    EXPECT_TRUE(draw(readingOf(50), std::nan("")).needles.empty());
    EXPECT_TRUE(draw(readingOf(50), INFINITY).needles.empty());
}

TEST(AnalogDial, ScaleLabels) {
    struct Case {
        double reading;
        std::int16_t fullScale;
        std::vector<std::string> texts; // right to left
    };
    const std::vector<Case> cases{
        {50,
         200,
         {" 200 ", " 180 ", " 160 ", " 140 ", " 120 ", " 100 ", " 80 ", " 60 ", " 40 ", " 20 ",
          " 0 "}},
        {0,
         200,
         {" 200 ", " 180 ", " 160 ", " 140 ", " 120 ", " 100 ", " 80 ", " 60 ", " 40 ", " 20 ",
          " 0 "}},
        {-50,
         200,
         {"-200 ", "-180 ", "-160 ", "-140 ", "-120 ", "-100 ", "-80 ", "-60 ", "-40 ", "-20 ",
          " 0 "}},
        {1.5,
         4,
         {" 4 ", " 3.6 ", " 3.2 ", " 2.8 ", " 2.4 ", " 2 ", " 1.6 ", " 1.2 ", " 0.8 ", " 0.4 ",
          " 0 "}},
    };
    for (const Case& c : cases) {
        const auto labels = scaleLabels(c.fullScale, c.reading);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].text, c.texts[i]) << c.reading << " label " << i;
            EXPECT_DOUBLE_EQ(labels[i].degrees, 50 + 8.0 * i);
        }
    }
}

TEST(AnalogDial, LabelsStartLeftOfTheirLongTicks) {
    const Drawing d = draw(readingOf(50), 25);
    const DialGeometry g = dialGeometry(kW, kH);
    ASSERT_GE(d.texts.size(), 11u);
    for (int i = 0; i <= 10; ++i) {
        const DialPoint inner = dialPoint(g, 50 + 8.0 * i, g.R4);
        const DialText& label = d.texts[static_cast<std::size_t>(i)];
        EXPECT_NEAR(label.x, inner.x - (i <= 5 ? 200 : 100), 1e-9) << i;
        EXPECT_NEAR(label.y, inner.y, 1e-9) << i;
    }
    // 10 medium, 11 long and 80 short ticks; two arcs.
    EXPECT_EQ(d.lines.size(), 10u + 11u + 80u);
    ASSERT_EQ(d.arcs.size(), 2u);
    EXPECT_EQ(d.arcs[0].radius, 5435);
    EXPECT_EQ(d.arcs[1].radius, 3535);
    EXPECT_NEAR(d.arcs[0].startRadians * 180 / std::numbers::pi, 48, 1e-6);
    EXPECT_NEAR(d.arcs[0].endRadians * 180 / std::numbers::pi, 132, 1e-6);
}

TEST(AnalogDial, UnitFollowsTheZeroLabelWithARingForTemperatures) {
    struct Case {
        std::string unit;
        std::string tempLetter;
        bool ring;
    };
    const std::vector<Case> cases{{"C", "C", true},
                                  {"F", "F", true},
                                  {"F", "C", false},
                                  {"mV", "C", false},
                                  {"%", "F", false}};
    for (const Case& c : cases) {
        CurrentReading reading = readingOf(20, c.unit);
        reading.TempUnitLetter = c.tempLetter;
        const Drawing d = draw(reading, 10);
        const DialText& zero = d.texts[10];
        const DialText& unit = d.texts[11];
        EXPECT_EQ(unit.text, c.unit);
        EXPECT_DOUBLE_EQ(unit.x, zero.x + 300); // " 0 " is three characters
        EXPECT_DOUBLE_EQ(unit.y, zero.y);
        ASSERT_EQ(d.circles.size(), c.ring ? 1u : 0u) << c.unit << " " << c.tempLetter;
        if (c.ring) {
            EXPECT_DOUBLE_EQ(d.circles[0].cx, unit.x + 100.0 * c.unit.size() - 100);
            EXPECT_DOUBLE_EQ(d.circles[0].cy, unit.y);
            EXPECT_EQ(d.circles[0].radius, 20);
        }
    }
}

TEST(AnalogDial, BrandingUnderTheLogo) {
    const Drawing d = draw(readingOf(50), 25, {"ACME", "  www.acme.test "});
    ASSERT_EQ(d.texts.size(), 14u);
    const DialText& company = d.texts[12];
    const DialText& web = d.texts[13];
    EXPECT_EQ(company.text, "ACME");
    EXPECT_DOUBLE_EQ(company.x, (kW - 400) / 2 + 50);
    EXPECT_DOUBLE_EQ(company.y, kLogoBottom + 10);
    EXPECT_EQ(web.text, "www.acme.test");
    EXPECT_DOUBLE_EQ(web.x, (kW - 1600) / 2); // measured before trimming
    EXPECT_DOUBLE_EQ(web.y, kLogoBottom + 20 + 200);

    const Drawing empty = draw(readingOf(50), 25, {"", ""});
    EXPECT_EQ(empty.texts[12].text, "");
    EXPECT_EQ(empty.texts[13].text, "");
    EXPECT_EQ(empty.lines.size(), d.lines.size());
    EXPECT_EQ(empty.needles.size(), 1u);
}

// Whether a clearly red pixel lies within one pixel of the point (twips).
bool redNear(const QImage& image, double xTwips, double yTwips, double scale) {
    const int cx = int(std::lround(xTwips * scale));
    const int cy = int(std::lround(yTwips * scale));
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (!image.valid(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 150 && c.blue() < 150)
                return true;
        }
    return false;
}

TEST(AnalogMeterView, RepaintShowsOnlyTheCurrentNeedle) {
    AppContext context;
    MeterState state{context};
    state.reading = readingOf(20);
    AnalogMeterView view(state);
    view.setColors(Qt::black, Qt::white);

    state.reading.NeedlePercent = 10;
    view.DrawAnalogMeter();
    state.reading.NeedlePercent = 60;
    view.DrawAnalogMeter();

    const QImage image = view.grab().toImage();
    const double scale = image.width() / double(AnalogMeterView::kWidthTwips);
    const DialGeometry g =
        dialGeometry(AnalogMeterView::kWidthTwips, AnalogMeterView::kHeightTwips);
    int current = 0;
    int old = 0;
    // Radii between the logo's top and the main arc, where both paths are open.
    for (double r = 4600; r <= 5300; r += 50) {
        const DialPoint now = dialPoint(g, needleAngle(60), r);
        const DialPoint before = dialPoint(g, needleAngle(10), r);
        current += redNear(image, now.x, now.y, scale);
        old += redNear(image, before.x, before.y, scale);
    }
    EXPECT_EQ(current, 15);
    EXPECT_EQ(old, 0);
}

// A shown dial of full scale 20 with its needle at 10 %, its paints watched.
class ShownDial : public ::testing::Test {
  protected:
    static MeterState needleAtTen(AppContext& context) {
        MeterState state{context};
        state.reading = readingOf(20);
        state.reading.NeedlePercent = 10;
        return state;
    }

    AppContext context;
    MeterState state = needleAtTen(context);
    test::ManualClock clock;
    AnalogMeterView view{state, nullptr, clock};
    PaintSpy spy{view};
};

TEST_F(ShownDial, RepaintsOnlyWhatTheNeedleSweeps) {
    const long long whole = static_cast<long long>(view.width()) * view.height();
    const int drawings = view.dialDrawings();

    // A needle that moves repaints the strips of its old and new place from
    // the dial picture, which is not drawn again.
    state.reading.NeedlePercent = 15;
    view.DrawAnalogMeter();
    ASSERT_EQ(spy.painted().size(), 1u);
    // Its bands follow the slant: a twentieth of the dial, where the one
    // rectangle over both strips took a seventh.
    EXPECT_LT(areaOf(spy.regions[0]), whole / 15);
    EXPECT_EQ(view.dialDrawings(), drawings);

    // The screen then shows what a fresh paint shows.
    spy.settle();
    AnalogMeterView fresh(state);
    EXPECT_EQ(onScreen(view), paintedWhole(fresh));

    // A needle that stays where it is repaints nothing.
    spy.settle();
    view.DrawAnalogMeter();
    EXPECT_TRUE(spy.painted().empty());

    // A new full scale or sign draws the dial once more and repaints where it
    // differs from the one shown, the numbers and ticks, not the face; new
    // colours change it all. The screen then shows a fresh paint.
    QColor fore = Qt::black;
    const struct {
        const char* what;
        std::function<void()> change;
        int percent; // of the dial repainted at most
    } changes[] = {
        {"full scale", [this] { state.reading.AnalogFullScale = 40; }, 40},
        {"sign", [this] { state.reading.meter.value = -20; }, 60},
        {"colours",
         [this, &fore] {
             fore = Qt::blue;
             view.setColors(fore, Qt::white);
         },
         100},
    };
    for (const auto& c : changes) {
        spy.settle();
        const int before = view.dialDrawings();
        c.change();
        view.DrawAnalogMeter();
        clock.advance(200);
        ASSERT_FALSE(spy.painted().empty()) << c.what;
        EXPECT_EQ(view.dialDrawings(), before + 1) << c.what;
        EXPECT_LE(areaOf(spy.regions[0]) * 100, whole * c.percent) << c.what;
        spy.settle();
        AnalogMeterView shown(state);
        shown.setColors(fore, Qt::white);
        EXPECT_EQ(onScreen(view), paintedWhole(shown)) << c.what;
    }
}

// The dial keeps its lines and arcs drawn and puts a new scale's texts on a
// copy of them: the picture is still what drawing the dial's items in their
// order gives, for scales that share the lines and for those that do not.
TEST(AnalogMeterView, DialShowsItsItemsDrawnInOrder) {
    AppContext context;
    MeterState state{context};
    state.context.branding = {"ZRM Bench Tools", "https://zrm.example.org"};
    AnalogMeterView view(state);
    view.findChild<QLabel*>(QStringLiteral("picLogo"))->hide();
    const double scale = Canvas::pixelsPerTwip(view);
    for (const CurrentReading& reading :
         {readingOf(12, "V", 20), readingOf(150, "mV", 200), readingOf(-3, "V", 20),
          readingOf(23.5, "C", 200), readingOf(0.4, "A", 2)}) {
        state.reading = reading;
        state.reading.NeedlePercent = std::nan("");
        view.refresh();

        QPixmap expected(view.size());
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(view.font());
        Canvas canvas(painter, scale, view.width() / scale, view.height() / scale, Qt::white,
                      Qt::black);
        canvas.clear();
        const DialTextMetrics metrics{
            [&canvas](const std::string& t) { return canvas.textWidth(QString::fromStdString(t)); },
            [&canvas](const std::string& t) {
                return canvas.textHeight(QString::fromStdString(t));
            }};
        for (const DialItem& item :
             analogDialDrawing({canvas.width(), canvas.height(), kLogoBottom}, state.reading,
                               state.context.branding, std::nan(""), metrics))
            drawDialItem(canvas, item);
        painter.end();
        EXPECT_EQ(view.grab().toImage().convertToFormat(QImage::Format_RGB32),
                  expected.toImage().convertToFormat(QImage::Format_RGB32))
            << reading.AnalogFullScale << " " << reading.ReadingUnit;
    }
}

TEST_F(ShownDial, OnePacketsNewScaleRepaintsTheDialOnce) {
    // A packet with a new range and a new function asks twice, then shows.
    state.reading.AnalogFullScale = 40;
    view.showNewScale();
    view.showNewScale();
    view.DrawAnalogMeter();
    clock.advance(200);
    ASSERT_EQ(spy.painted().size(), 1u);
    clock.advance(1000);
    ASSERT_EQ(spy.painted().size(), 1u);
    EXPECT_LT(areaOf(spy.regions[0]), static_cast<long long>(view.width()) * view.height() / 2);
    AnalogMeterView fresh(state);
    EXPECT_EQ(onScreen(view), paintedWhole(fresh));
}

// A scale that changes while the view is hidden shows when it is shown again,
// whether more readings come or not.
TEST_F(ShownDial, AHiddenViewShowsTheLatestScaleAgain) {
    view.hide();
    state.reading.AnalogFullScale = 400;
    state.reading.NeedlePercent = 70;
    view.showNewScale();
    view.DrawAnalogMeter();
    clock.advance(200);
    view.show();
    spy.settle();
    AnalogMeterView fresh(state);
    EXPECT_EQ(onScreen(view), paintedWhole(fresh));
}

// A meter that changes scale with every packet, faster than anyone turns a
// switch, has its dial redrawn at most five times a second; the dial ends on
// the last scale with its needle.
TEST_F(ShownDial, NewScalesRedrawTheDialAtMostFiveTimesASecond) {
    const int before = view.dialDrawings();
    for (int i = 0; i < 40; ++i) {
        // Every scale a new one: a redraw that came upon the scale already
        // drawn would rightly draw nothing.
        state.reading.AnalogFullScale = static_cast<std::int16_t>(40 + 10 * i);
        state.reading.NeedlePercent = i;
        view.DrawAnalogMeter();
        clock.advance(10);
    }
    EXPECT_LE(view.dialDrawings() - before, 1 + 400 / 200);
    EXPECT_GE(view.dialDrawings() - before, 2);

    clock.advance(200);
    spy.settle();
    AnalogMeterView fresh(state);
    EXPECT_EQ(onScreen(view), paintedWhole(fresh));
}

} // namespace
} // namespace zrm
