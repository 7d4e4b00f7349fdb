#include "views/listscrollbar.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace zrm {

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {
    m_repaint.setSingleShot(true);
    connect(&m_repaint, &QTimer::timeout, this, [this] { update(); });
}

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
    if (look() == m_shown || m_repaint.isActive())
        return;
    const qint64 since = m_painted.isValid() ? m_painted.elapsed() : kRepaintEveryMs;
    if (since >= kRepaintEveryMs)
        update();
    else
        m_repaint.start(static_cast<int>(kRepaintEveryMs - since));
}

void ListScrollBar::paintEvent(QPaintEvent* event) {
    // A part painted alone (the pointer over an arrow) may show a newer look
    // than the rest; only a whole paint is taken as what the screen shows.
    if (event->rect() == rect()) {
        m_shown = look();
        m_painted.start();
        m_repaint.stop();
    }
    QScrollBar::paintEvent(event);
}

} // namespace zrm
