#pragma once

#include <QFont>
#include <QWidget>

namespace zrm {

// A control's place in its parent, in twips: left, top, width, height.
struct TwipRect {
    int left, top, width, height;
};

// Sets the widget's geometry from twips at its screen's resolution.
void placeTwips(QWidget* widget, TwipRect rect);

// The small sans-serif font of the tool windows and dialogs (8.25 pt).
QFont smallSansFont();

} // namespace zrm
