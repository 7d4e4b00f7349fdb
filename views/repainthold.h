#pragma once

#include <QWidget>

namespace zrm {

// Makes a change through Qt setters that ask for a repaint of the whole
// widget, without that repaint: the attribute alone, unlike
// setUpdatesEnabled, holds it back and lets go without asking for one
// itself. The caller repaints what the change did change. False when the
// widget's updates were off already: nothing is repainted then anyway.
template <typename Change> bool changeWithoutRepaint(QWidget& widget, Change&& change) {
    if (widget.testAttribute(Qt::WA_UpdatesDisabled)) {
        change();
        return false;
    }
    widget.setAttribute(Qt::WA_UpdatesDisabled, true);
    change();
    widget.setAttribute(Qt::WA_UpdatesDisabled, false);
    return true;
}

} // namespace zrm
