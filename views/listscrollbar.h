#pragma once

#include "views/pacer.h"

#include <QRect>
#include <QScrollBar>

namespace zrm {

// The list's scroll bar. It takes a new range for every row the list shows.
// Redrawing its gradients each time costs more than drawing the rows, so it
// repaints only when the handle moves or reaches or leaves an end, and for
// new rows at most once a second: a handle a pixel shorter is no news. A
// handle that moved repaints its old and new place only. What the user does
// with the bar shows at once.
class ListScrollBar : public QScrollBar {
  public:
    explicit ListScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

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

    static constexpr int kBandLines = 64;

    Look m_shown; // as painted, or on its way to the screen
    Pacer m_repaint;
};

} // namespace zrm
