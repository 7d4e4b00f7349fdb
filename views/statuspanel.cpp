#include "views/statuspanel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace zrm {

StatusPanel::StatusPanel(QWidget* parent) : QLabel(parent) {
    // A panel fills itself with the window colour under it, so a new text
    // repaints the panel alone, not the status bar and the window beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusPanel::showText(const QString& text) {
    if (text == this->text())
        return;
    m_shaped.reset();
    setText(text);
}

const CellText& StatusPanel::shaped() const {
    if (!m_shaped || m_shaped->text() != text())
        m_shaped.emplace(text(), font(), m_shaper);
    return *m_shaped;
}

qreal StatusPanel::textWidth() const {
    return shaped().width();
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    // As a label draws a plain text: the frame, then the text in the contents
    // less the margin and, beside a frame, an indent of half an "x". A new
    // text repaints the contents alone, and the frame around them stays.
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(QPalette::Window));
    if (!contentsRect().contains(event->rect()))
        drawFrame(&painter);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    int indentation = indent();
    if (indentation < 0 && frameWidth())
        indentation = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
    if (indentation > 0) {
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indentation);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indentation);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indentation);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indentation);
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    shaped().draw(painter, area, align);
}

void StatusPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        m_shaped.reset();
    QLabel::changeEvent(event);
}

} // namespace zrm
