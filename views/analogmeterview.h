#pragma once

#include "base/state.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QPixmap;

namespace zrm {

// The needle meter area picAnalog, 7575 by 3735 twips, with the maker's logo
// picLogo and under it the company name and web address. Every paint clears
// the area and draws the whole dial from the state record, the needle at
// NeedlePercent.
class AnalogMeterView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidthTwips = 7575;
    static constexpr int kHeightTwips = 3735;
    static constexpr int kLogoWidthTwips = 2490;
    static constexpr int kLogoHeightTwips = 930;
    static constexpr int kLogoTopTwips = 2280;

    // Reads NeedlePercent, AnalogFullScale, Reading, ReadingUnit,
    // TempUnitLetter and the branding texts; writes NeedleLast.
    AnalogMeterView(State& state, QWidget* parent = nullptr);

    // The per-packet update: the needle moves to NeedlePercent.
    void DrawAnalogMeter();
    // Clears and redraws, for a new full scale, unit or sign.
    void refresh();
    // Drawing colour and background of the area and the logo; the needle
    // stays red.
    void setColors(const QColor& fore, const QColor& back);
    void setLogo(const QPixmap& logo);

    // Bottom edge of the logo picture; the company name starts below it.
    int logoBottomTwips() const { return kLogoTopTwips + kLogoHeightTwips; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    State& m_state;
    QLabel* m_logo;
    QColor m_fore{Qt::black};
    QColor m_back{Qt::white};
};

} // namespace zrm
