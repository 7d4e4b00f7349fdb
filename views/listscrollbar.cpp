#include "views/listscrollbar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace zrm {

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

ListScrollBar::Look ListScrollBar::look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                    this),
            value() == minimum(), value() == maximum()};
}

void ListScrollBar::setRangeQuietly(int maximum, int pageStep, int value) {
    if (!updatesEnabled()) {
        setPageStep(pageStep);
        setRange(0, maximum);
        setValue(value);
        return;
    }
    const Look before = look();
    // The slider asks for a repaint on any change of range; the attribute
    // alone, unlike setUpdatesEnabled, turns that off and back on without
    // asking for one itself.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setPageStep(pageStep);
    setRange(0, maximum);
    setValue(value);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (look() != before)
        update();
}

} // namespace zrm
