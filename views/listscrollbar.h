#pragma once

#include "views/pacer.h"

#include <QImage>
#include <QRect>
#include <QScrollBar>

class QPainter;
class QStyleOptionSlider;

namespace zrm {

// The list's scroll bar. It takes a new range for every row the list shows.
// Redrawing its gradients each time costs more than drawing the rows, so it
// repaints only when the handle moves or reaches or leaves an end, and for
// new rows at most once a second: a handle a pixel shorter is no news. A
// handle that moved repaints its old and new place only. What the user does
// with the bar shows at once.
class ListScrollBar : public QScrollBar {
  public:
    // Repaints for new rows are paced by clock, which must outlive the bar.
    explicit ListScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr,
                           PaceClock& clock = PaceClock::system());

    // Takes a range from 0, a page step and a value.
    void setRangeQuietly(int maximum, int pageStep, int value);

    static constexpr int kRepaintEveryMs = 1000;
    static constexpr int kGraceMs = 300;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
    // Repaints what differs between the look shown and the current one.
    void showLook();

    // The style draws the area in bands of an image each. Given the groove
    // drawn before, a band draws over it only the parts that reach into it.
    void drawBands(QPainter& painter, const QRect& area, const QStyleOptionSlider& option,
                   const QImage* groove = nullptr) const;
    // The groove alone, drawn again only when the bar's size, colours, state
    // or ends change: what differs between two ranges is the handle.
    const QImage& groove(const QStyleOptionSlider& option, qreal ratio);

    struct GrooveKey {
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        int state = 0;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const GrooveKey&) const = default;
    };

    static constexpr int kBandLines = 64;
    // How far beyond its rectangle a part's outline and shadow may reach.
    static constexpr int kReach = 2;

    Look m_shown; // as painted, or on its way to the screen
    Pacer m_repaint;
    GrooveKey m_grooveKey;
    QImage m_groove;
};

} // namespace zrm
