#pragma once

#include "meter/meterstate.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace zrm {

// The needle meter as numbers: geometry, scale and needle in twips (1/1440
// inch, origin at the top left of the area, y downwards) and degrees counted
// counter-clockwise from the x axis. The widget paints the resulting display
// list; the arithmetic stays testable without a screen.

// Degrees to radians with the precision the dial has always been drawn with.
inline constexpr double kDialRadiansPerDegree = 3.14159265 / 180;

// Dial geometry for an area of the given outer size. The centre lies 2500
// twips below the bottom edge, so only the top of the dial shows. Types follow
// the drawing arithmetic: the centre and R4 are whole twips rounded half to
// even (held to the 16-bit range), the other radii single precision.
struct DialGeometry {
    std::int16_t cx = 0;
    std::int16_t cy = 0;
    float R1 = 0;           // outer end of long and medium ticks
    float R2 = 0;           // outer end of short ticks
    float R3 = 0;           // inner end of short ticks
    std::int16_t R4 = 0;    // inner end of long and medium ticks
    float needleLength = 0; // also the radius of the main arc
    float innerArcRadius = 0;
};
DialGeometry dialGeometry(double widthTwips, double heightTwips);

// Needle angle in degrees for a needle value in per cent of full scale: 130 at
// 0 %, 50 at 100 %, 49.2 at the over-range value 101; larger values turn the
// needle past the right end of the scale.
double needleAngle(double percent);

struct DialPoint {
    double x = 0;
    double y = 0;
};
// The point at an angle in degrees and a radius in twips from the centre.
DialPoint dialPoint(const DialGeometry& geometry, double degrees, double radius);

struct ScaleLabel {
    double degrees = 0; // angle of its long tick
    std::string text;   // " 200 ", "-200 ", " 0 "
};
// The eleven labels from full scale at 50 degrees (index 0) to 0 at 130
// degrees (index 10); negative values when the reading is below 0.
std::array<ScaleLabel, 11> scaleLabels(std::int16_t fullScale, double reading);

// A line in the drawing colour, or the red needle.
struct DialLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool needle = false;
    bool operator==(const DialLine&) const = default;
};
// Counter-clockwise from start to end, in radians.
struct DialArc {
    double cx = 0, cy = 0, radius = 0;
    double startRadians = 0, endRadians = 0;
    bool operator==(const DialArc&) const = default;
};
struct DialCircle {
    double cx = 0, cy = 0, radius = 0;
    bool operator==(const DialCircle&) const = default;
};
// Text with the top left of its line at x, y, on a transparent background.
struct DialText {
    double x = 0, y = 0;
    std::string text; // UTF-8
    bool operator==(const DialText&) const = default;
};
using DialItem = std::variant<DialLine, DialArc, DialCircle, DialText>;

// Text extent in twips in the dial's font; the widget measures, the core has
// no fonts.
struct DialTextMetrics {
    std::function<double(const std::string&)> width;
    std::function<double(const std::string&)> height;
};

struct DialArea {
    double width = 0;      // twips
    double height = 0;     // twips
    double logoBottom = 0; // twips: top plus height of the logo picture
};

// The whole dial in drawing order, the needle last, at needleValue per cent.
// Reads AnalogFullScale, Reading, ReadingUnit and TempUnitLetter of the
// reading and both branding texts. A needle value that is not finite draws no
// needle.
std::vector<DialItem> analogDialDrawing(const DialArea& area, const CurrentReading& reading,
                                        const Branding& branding, double needleValue,
                                        const DialTextMetrics& metrics);

} // namespace zrm
