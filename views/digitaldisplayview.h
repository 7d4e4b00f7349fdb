#pragma once

#include "meter/meterstate.h"
#include "views/celltext.h"
#include "views/digitalreading.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QPainter;

namespace zrm {

// A box on the display, in twips.
struct DisplayBox {
    double left, top, width, height;
};

// Where the digits and the points between them stand on the display: the
// four of the designed display, or as many as a meter shows in the same room.
struct DigitLayout {
    std::size_t count = 4;
    std::array<DisplayBox, kMaxDisplayDigits> digits{};
    std::array<DisplayBox, kMaxDisplayDigits - 1> dots{}; // indexed like lblDot
};
DigitLayout digitLayout(std::size_t count);

// The display area picDigital, 7575 by 2295 twips: a picture of the meter's
// LCD with its seven-segment digits (four, or as many as the meter has), the
// points between them, the minus sign, the text
// annunciators, the symbol pictures and the temperature indication. It shows
// every segment lit until the first packet, then the last packet taken. A
// new reading repaints only the segments, points and annunciators that changed.
class DigitalDisplayView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidthTwips = 7575;
    static constexpr int kHeightTwips = 2295;

    DigitalDisplayView(const CurrentReading& reading, QWidget* parent = nullptr);

    // Takes the reading's display and TempUnitLetter onto the display.
    void ShowDigitalReading();
    // fore colours the digits, points and minus sign; back the area and the
    // symbol pictures. The other annunciators stay blue.
    void setColors(const QColor& fore, const QColor& back);
    // The temperature letter shown before the first packet. Once a reading is
    // shown the letter is the one it was taken in, so this waits for the next.
    void setTemperatureLetter(const QString& letter);

    const DigitalImage& image() const { return m_image; }
    QColor foreColor() const { return m_fore; }
    QColor backColor() const { return m_back; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Shows image, repainting only the cells that differ from the one shown.
    void showImage(const DigitalImage& image);
    QRegion changedCells(const DigitalImage& a, const DigitalImage& b) const;
    const QRegion& segmentRegion(std::size_t digit, int segments) const;
    QRect temperatureLetterRect(const std::string& letter) const;
    // Copies the digits' pictures into the parts of region they meet.
    void drawDigits(QPainter& painter, const QRegion& region);
    const QImage& digitPicture(std::size_t digit, const std::string& caption);
    // Places count digits and forgets what was made for the earlier places.
    void layOutDigits(std::size_t count);

    const CurrentReading& m_reading;
    DigitalImage m_image;
    bool m_showsReading = false;
    std::array<QRect, 16> m_labelRects; // annunciator labels, text included
    // The labels shaped the first time each is drawn: a meter that changes
    // range shows and hides them several times a second.
    std::array<std::optional<CellText>, 16> m_labelTexts;
    // Pixels each segment of each digit covers, by digit and segment bit.
    DigitLayout m_layout;
    std::array<std::array<QRect, 7>, kMaxDisplayDigits> m_segmentRects;
    // The region of each set of a digit's segments that changes, made the
    // first time a reading changes those segments: a region grown a
    // rectangle at a time is made again at every step.
    mutable std::array<std::array<QRegion, 128>, kMaxDisplayDigits> m_segmentRegions;
    std::array<QRect, kMaxDisplayDigits> m_digitRects;
    // Each digit's picture of each set of segments it has shown, drawn once
    // in the format of the surface it is copied to: a new reading copies
    // pixels where it would fill antialiased polygons.
    std::array<std::array<QImage, 128>, kMaxDisplayDigits> m_digitPictures;
    QImage::Format m_pictureFormat = QImage::Format_Invalid;
    qreal m_pictureRatio = 0;
    QColor m_fore{0, 0, 255};
    QColor m_back{255, 255, 192};
};

// Fills the segments that show caption ("0" to "9", "L" or blank) in digit
// place 0 to count - 1 of a display of count digits, on a painter in the
// display's pixels.
void paintDigitSegments(QPainter& painter, double pixelsPerTwip, std::size_t place,
                        const std::string& caption, const QColor& fore, std::size_t count = 4);

} // namespace zrm
