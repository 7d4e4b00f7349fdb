#pragma once

#include "meter/meterstate.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zrm {

// The arithmetic of the two printouts, in twips of the printer's drawing
// area (origin at its top left). The printing code measures the font and
// paints; everything that decides where a line or a frame goes lives here.

// Every line of the list printout starts this far from the left edge.
inline constexpr double kListLineLeft = 600;

// A print zone is this many average character widths of the printer font.
inline constexpr int kPrintZoneChars = 14;

// Lines per page: pageHeight / lineHeight rounded half to even, less 4, kept
// within 16 bits. A line height of 0 or less gives 0 (every line then starts
// a page of its own).
std::int16_t listLinesPerPage(double pageHeight, double lineHeight);

// Walks the rows of the list printout: the first page holds its lines on rows
// 3 to linesPerPage, every further page on rows 2 to linesPerPage. With fewer
// than 3 lines per page each line starts a new page, the first one included.
class ListPager {
  public:
    explicit ListPager(std::int16_t linesPerPage) : m_linesPerPage(linesPerPage) {}

    // Moves to the row of the next line; true when that line starts a new page.
    bool nextLine();

    std::int32_t row() const { return m_row; }   // a line sits at row × line height
    std::int32_t page() const { return m_page; } // 0 for the first page

  private:
    std::int16_t m_linesPerPage;
    std::int32_t m_row = 2;
    std::int32_t m_page = 0;
};

// The three fields of the printed line of a sample.
struct ListPrintFields {
    std::string number; // " 12 ": blank for the sign, digits, blank
    std::string value;  // "AC  1.5V", " 230V", "0L V": in the sample's own unit
    std::string time;   // "mm/dd hh:MM:ss"
};

// Field 2 for a buffered value, which is the sample's value in sampleUnit
// times bufferScale (Samples::SampleScale): the value in sampleUnit (blanks
// around it ignored), or "0L " for an overload, then sampleUnit; "AC " in
// front of an AC reading. A recording of several units prints each sample in
// its own, as the list shows it.
std::string listPrintValueText(double value, bool ac, std::string_view sampleUnit,
                               double bufferScale);

// The fields of sample i, 1 to listPrintCount.
ListPrintFields listPrintFields(const Samples& samples, std::int32_t i);

// How many samples the list printout prints: FileRecordCount, cut to what
// all four buffers hold.
std::int32_t listPrintCount(const Samples& samples);

// Where the field after one ending at x starts: the left edge of the next
// print zone, zones being zoneWidth twips wide from the left edge of the
// drawing area. A field that ends inside a zone thus pushes the next one to
// the zone after. A zone width of 0 or less leaves x as it is.
double nextPrintZone(double x, double zoneWidth);

// Height of the graph printout in whole twips for a page pageWidth twips
// wide: the screen picture's proportions (pictureHeight / pictureWidth)
// stretched by zoomRate; 0 while no zoom rate greater than 0 has been given.
std::int32_t graphPrintHeight(std::int32_t pageWidth, double zoomRate, std::int32_t pictureHeight,
                              std::int32_t pictureWidth);

} // namespace zrm
