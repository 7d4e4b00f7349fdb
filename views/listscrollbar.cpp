#include "views/listscrollbar.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace zrm {

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent),
      m_repaint(std::chrono::milliseconds(kRepaintEveryMs), [this] {
          if (look() != m_shown)
              update();
      }) {}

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
    // The slider asks for a repaint on any change of range; the attribute
    // alone, unlike setUpdatesEnabled, turns that off and back on without
    // asking for one itself.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setPageStep(pageStep);
    setRange(0, maximum);
    setValue(value);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    if (look() != m_shown)
        m_repaint.request();
}

void ListScrollBar::paintEvent(QPaintEvent* event) {
    // A part painted alone (the pointer over an arrow) may show a newer look
    // than the rest; only a whole paint is taken as what the screen shows.
    if (event->rect() == rect())
        m_shown = look();
    QScrollBar::paintEvent(event);
}

} // namespace zrm
