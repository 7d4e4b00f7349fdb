#pragma once

#include "meter/meterstate.h"
#include "views/analogdial.h"
#include "views/pacer.h"
#include "views/textcache.h"

#include <QColor>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace zrm {

class Canvas;

// Draws one item of the dial in the drawing colour; the needle is drawn apart.
void drawDialItem(Canvas& canvas, const DialItem& item);

// The needle meter area picAnalog, 7575 by 3735 twips, with the maker's logo
// picLogo and under it the company name and web address. The dial without its
// needle is drawn once into a picture and drawn again only when what it shows
// changes (size, colours, full scale, sign, unit, branding), and then
// repaints where it differs from the one shown; a new needle position
// repaints the strips the old and new needle cover, and a needle that has not
// moved repaints nothing.
class AnalogMeterView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidthTwips = 7575;
    static constexpr int kHeightTwips = 3735;
    static constexpr int kLogoWidthTwips = 2490;
    static constexpr int kLogoHeightTwips = 930;
    static constexpr int kLogoTopTwips = 2280;

    // Reads NeedlePercent, AnalogFullScale, Reading, ReadingUnit,
    // TempUnitLetter and the branding texts. Redraws are paced by clock,
    // which must outlive the view.
    AnalogMeterView(MeterState& state, QWidget* parent = nullptr,
                    PaceClock& clock = PaceClock::system());

    // The per-packet update: the needle moves to NeedlePercent.
    void DrawAnalogMeter();
    // Times the dial picture was drawn, for tests.
    int dialDrawings() const { return m_dialDrawings; }
    // Clears and redraws, for a new full scale, unit or sign.
    void refresh();
    // The same for a new scale the readings brought: the dial is drawn anew
    // at most five times a second.
    void showNewScale();
    // Drawing colour and background of the area and the logo; the needle
    // stays red.
    void setColors(const QColor& fore, const QColor& back);
    void setLogo(const QPixmap& logo);

    // Bottom edge of the logo picture; the company name starts below it.
    int logoBottomTwips() const { return kLogoTopTwips + kLogoHeightTwips; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // What the dial picture shows besides the needle.
    struct DialKey {
        QSize size;
        qreal pixelRatio = 1;
        std::int16_t fullScale = 0;
        bool negative = false;
        std::string unit, temperatureLetter, company, web;
        QRgb fore = 0, back = 0;
        bool operator==(const DialKey&) const = default;
    };
    DialKey dialKey() const;
    void drawDial(const DialKey& key);
    // Draws the dial the readings ask for and repaints where it differs from
    // the one shown, and the needle's old and new place.
    void showDial();
    // The widget pixels a needle moving between two places can touch.
    QRegion needleRegion(double from, double to) const;

    MeterState& m_state;
    QLabel* m_logo;
    QColor m_fore{Qt::black};
    QColor m_back{Qt::white};
    QPixmap m_dial;
    QPixmap m_shown; // the dial shown before m_dial; the next is drawn into it
    std::optional<DialKey> m_dialKey;
    bool m_dialStale = false; // drawn again even for the same key
    // The dial without its texts: a new scale mostly changes only the
    // numbers and the unit, drawn again on a copy of this.
    struct ShapesKey {
        QSize size;
        qreal pixelRatio = 1;
        QRgb fore = 0, back = 0;
        std::vector<DialItem> shapes;
        bool operator==(const ShapesKey&) const = default;
    };
    QPixmap m_shapes;
    // The scale's numbers and unit, laid out once across scales.
    TextCache m_labels;
    std::optional<ShapesKey> m_shapesKey;
    double m_needle; // where the screen shows the needle, or is about to
    // A new scale redraws the dial at most five times a second: a meter that
    // changes function faster shows the last one.
    Pacer m_redraw;
    int m_dialDrawings = 0;
};

} // namespace zrm
