#pragma once

#include <QRect>
#include <QScrollBar>

namespace zrm {

// The list's scroll bar. It takes a new range for every row the list shows;
// once the rows are many, the handle keeps its place at the bottom and its
// least length, and redrawing the bar's gradients each time would cost more
// than drawing the rows.
class ListScrollBar : public QScrollBar {
  public:
    explicit ListScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Takes a range from 0, a page step and a value, and repaints only when
    // the handle moves or reaches or leaves an end.
    void setRangeQuietly(int maximum, int pageStep, int value);

  private:
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;
};

} // namespace zrm
