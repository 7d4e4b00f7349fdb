/*
 * Turns a dial's size, the current reading and a needle percentage into a flat list of lines,
 * arcs, circles and texts in twips; nothing is painted here. analogDialDrawing takes the centre
 * and radii from dialGeometry once, then mostly has dialPoint turn angles and radii into
 * coordinates. scaleLabels and needleAngle must agree on one scale, or the needle would point at
 * the wrong number. Text extents come from the caller's metrics.
 */
#include "views/analogdial.h"

#include "base/trim.h"

#include "base/numbertext.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zrm {

namespace {

// These change together: 130 - 0.8 * 100 = 50, and ten long steps of 8 degrees span the same 80.
constexpr double kScaleZeroDegrees = 130;
constexpr double kScaleFullDegrees = 50;
constexpr double kDegreesPerPercent = 0.8;
constexpr double kLongTickStep = 8;
constexpr double kArcStartDegrees = 48;
constexpr double kArcEndDegrees = 132;
constexpr double kDegreeRingRadius = 20;

std::int16_t roundedInt16(double value) {
    const double whole = roundHalfEven(value, 0);
    return static_cast<std::int16_t>(std::clamp(whole, -32768.0, 32767.0));
}

bool isFinitePoint(const DialPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

DialGeometry dialGeometry(double widthTwips, double heightTwips) {
    const double h = heightTwips;
    DialGeometry g;
    g.cx = roundedInt16(widthTwips / 2);
    // Centre and radii grow equally with the height, so the dial keeps its distance from the top
    // edge: straight up, R1 ends (h + 2500) - (h + 1880) = 620 twips below it, before rounding.
    g.cy = roundedInt16(h + 2500);
    g.R1 = static_cast<float>(h + 1880);
    g.R2 = static_cast<float>(h + 1800);
    g.R3 = static_cast<float>(h + 1600);
    g.R4 = roundedInt16(h + 1530);
    g.needleLength = static_cast<float>(h + 1700);
    g.innerArcRadius = static_cast<float>(h - 200);
    return g;
}

double needleAngle(double percent) {
    // Nothing is clamped: -10 gives 138 degrees, and NaN stays NaN.
    return kScaleZeroDegrees - kDegreesPerPercent * percent;
}

DialPoint dialPoint(const DialGeometry& geometry, double degrees, double radius) {
    const double a = degrees * kDialRadiansPerDegree;
    return {geometry.cx + radius * std::cos(a), geometry.cy - radius * std::sin(a)};
}

std::array<ScaleLabel, 11> scaleLabels(std::int16_t fullScale, double reading) {
    std::array<ScaleLabel, 11> labels;
    for (int i = 0; i <= 10; ++i) {
        // Dividing by 10.0 keeps the fraction: a full scale of 2 gives 1 at index 5, where integer
        // division would give 0.
        double value = (10 - i) / 10.0 * fullScale;
        if (reading < 0)
            value = -value;
        auto& label = labels[static_cast<std::size_t>(i)];
        label.degrees = kScaleFullDegrees + kLongTickStep * i;
        label.text = numberText(value) + " ";
    }
    return labels;
}

std::vector<DialItem> analogDialDrawing(const DialArea& area, const CurrentReading& reading,
                                        const Branding& branding, double needleValue,
                                        const DialTextMetrics& metrics) {
    const DialGeometry g = dialGeometry(area.width, area.height);
    const double cx = g.cx;
    const double cy = g.cy;
    std::vector<DialItem> items;
    // Enough for the longest list, 119 items: 101 ticks, 11 labels, 3 other texts, 2 arcs, the
    // ring and the needle.
    items.reserve(128);

    // Medium ticks sit halfway between the long ones; both ends are pulled in
    // vertically by 5 sin a, which makes them a little shorter.
    for (int i = 0; i <= 9; ++i) {
        const double a = (54 + kLongTickStep * i) * kDialRadiansPerDegree;
        items.push_back(DialLine{cx + g.R1 * std::cos(a), cy - (g.R1 - 5) * std::sin(a),
                                 cx + g.R4 * std::cos(a), cy - (g.R4 + 5) * std::sin(a)});
    }

    // A label hangs below the inner end of its long tick, moved left so that it
    // sits under the tick; the right half, where the longer numbers of the
    // upper scale stand, moves further.
    const auto labels = scaleLabels(reading.AnalogFullScale, reading.meter.value);
    // Both outlive the loop: after index 10, the zero at the left end, they mark where that label
    // ends, its trailing space included, and the unit is printed there.
    double x = 0;
    double y = 0;
    for (int i = 0; i <= 10; ++i) {
        const auto& label = labels[static_cast<std::size_t>(i)];
        const DialPoint outer = dialPoint(g, label.degrees, g.R1);
        const DialPoint inner = dialPoint(g, label.degrees, g.R4);
        items.push_back(DialLine{outer.x, outer.y, inner.x, inner.y});
        x = inner.x - (i <= 5 ? 200 : 100);
        y = inner.y;
        items.push_back(DialText{x, y, label.text});
        x += metrics.width(label.text);
    }

    items.push_back(DialText{x, y, reading.ReadingUnit});
    x += metrics.width(reading.ReadingUnit);
    if (reading.TempUnitLetter == reading.ReadingUnit) {
        x -= 100;
        items.emplace_back(std::in_place_type<DialCircle>, DialCircle{x, y, kDegreeRingRadius});
    }

    for (int i = 0; i <= 100; ++i) {
        // Multiples of 5 already have a tick: 5 falls on the medium one at 54 degrees, 10 on the
        // long one at 58.
        if (i % 5 == 0)
            continue;
        const double degrees = kScaleFullDegrees + kDegreesPerPercent * i;
        const DialPoint outer = dialPoint(g, degrees, g.R2);
        const DialPoint inner = dialPoint(g, degrees, g.R3);
        items.push_back(DialLine{outer.x, outer.y, inner.x, inner.y});
    }

    // The arcs reach 2 degrees past each end of the scale, so a needle at 101 per cent, 49.2
    // degrees, still meets the main arc.
    const double arcStart = kArcStartDegrees * kDialRadiansPerDegree;
    const double arcEnd = kArcEndDegrees * kDialRadiansPerDegree;
    items.push_back(DialArc{cx, cy, g.needleLength, arcStart, arcEnd});
    items.push_back(DialArc{cx, cy, g.innerArcRadius, arcStart, arcEnd});

    const std::string& company = branding.CompanyName;
    items.push_back(
        DialText{(area.width - metrics.width(company)) / 2 + 50, area.logoBottom + 10, company});
    const std::string& web = branding.WebAddress;
    items.push_back(DialText{(area.width - metrics.width(web)) / 2,
                             area.logoBottom + 20 + metrics.height(company),
                             std::string(trimSpaces(web))});

    // Every drawing starts on a cleared area, so the old needle needs no
    // erasing.
    const DialPoint tip = dialPoint(g, needleAngle(needleValue), g.needleLength);
    // A NaN or infinite needle value makes the tip NaN through cosine and sine; AnalogMeterView
    // passes NaN to get the dial alone.
    if (isFinitePoint(tip))
        items.push_back(DialLine{cx, cy, tip.x, tip.y, true});
    return items;
}

} // namespace zrm
