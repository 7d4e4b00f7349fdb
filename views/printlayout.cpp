/*
 * Turns plain numbers and sample buffers into line positions, field texts and heights for the
 * printouts, without touching a painter or printer. listPrintCount bounds the indexes that
 * listPrintFields may be given, and listLinesPerPage supplies the limit that a ListPager walks
 * against. The pager alone keeps state between calls; the other results depend on the arguments
 * only.
 */
#include "views/printlayout.h"

#include "base/numbertext.h"
#include "base/trim.h"
#include "files/logformat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zrm {

namespace {

// Buffered values from this size on are overloads; the loaded "0L" texts and
// the meter's overload marker both lie above it.
constexpr double kPrintOverload = 999999999999.0;

template <typename Int> Int wholeHalfEven(double value) {
    // NaN has to leave here: std::clamp would let it through, and converting it to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    const double whole = std::nearbyint(value); // the default rounding mode sends halves to even
    return static_cast<Int>(std::clamp(whole, double(std::numeric_limits<Int>::min()),
                                       double(std::numeric_limits<Int>::max())));
}

} // namespace

std::int16_t listLinesPerPage(double pageHeight, double lineHeight) {
    if (!(lineHeight > 0))
        return 0;
    // For example 15840 / 230 = 68.9 rounds to 69 and gives 65. A page shorter than four lines
    // gives a negative count, which the pager treats like any count below 3.
    return wholeHalfEven<std::int16_t>(std::nearbyint(pageHeight / lineHeight) - 4);
}

bool ListPager::nextLine() {
    ++m_row;
    if (m_row <= m_linesPerPage)
        return false;
    // With 5 lines per page the first page takes rows 3, 4, 5 and the next one rows 2 to 5.
    m_row = 2;
    ++m_page;
    return true;
}

std::string listPrintValueText(double value, bool ac, std::string_view sampleUnit,
                               double bufferScale) {
    const std::string unit = std::string(trimSpaces(sampleUnit));
    std::string text = ac ? "AC " : "";
    // A buffered 1500 with scale 1000 prints as 1.5; a scale of 0 is not divided by.
    const double own = bufferScale != 0 ? value / bufferScale : value;
    // The overload marker is one whether or not a rescale has moved it.
    if (value < kPrintOverload && own < kPrintOverload) {
        text += numberText(own);
    } else {
        text += "0L ";
    }
    return text + unit;
}

std::int32_t listPrintCount(const Samples& samples) {
    const std::size_t held = std::min({samples.SampleValues.size(), samples.SampleTimes.size(),
                                       samples.SampleAC.size(), samples.SampleUnits.size()});
    if (held < 2 || samples.FileRecordCount < 1)
        return 0;
    // Entry 0 holds no sample, so 101 entries give at most 100 lines.
    return static_cast<std::int32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(samples.FileRecordCount), held - 1));
}

ListPrintFields listPrintFields(const Samples& samples, std::int32_t i) {
    const auto k = static_cast<std::size_t>(i);
    return {numberText(i) + " ",
            listPrintValueText(samples.SampleValues[k], samples.SampleAC[k] == 1,
                               samples.SampleUnits[k].str(), samples.SampleScale),
            listTimeText(samples.SampleTimes[k])};
}

double nextPrintZone(double x, double zoneWidth) {
    if (!(zoneWidth > 0))
        return x;
    // An x exactly on an edge still moves on: with zones of 1400, both 1400 and 1500 give 2800.
    return (std::floor(x / zoneWidth) + 1) * zoneWidth;
}

std::int32_t graphPrintHeight(std::int32_t pageWidth, double zoomRate, std::int32_t pictureHeight,
                              std::int32_t pictureWidth) {
    if (!(zoomRate > 0) || pictureWidth <= 0)
        return 0;
    return wholeHalfEven<std::int32_t>(double(pageWidth) * zoomRate * pictureHeight / pictureWidth);
}

} // namespace zrm
