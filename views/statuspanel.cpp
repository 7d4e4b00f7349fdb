#include "views/statuspanel.h"

#include "views/messagefit.h"
#include "views/repainthold.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zrm {

StatusPanel::StatusPanel(QWidget* parent)
    : QLabel(parent), m_shaper(std::make_shared<PlainShaper>()) {
    // A panel fills itself with the window colour under it, so a new text
    // repaints the panel alone, not the status bar and the window beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusPanel::shareShaper(std::shared_ptr<PlainShaper> shaper) {
    if (shaper)
        m_shaper = std::move(shaper);
}

void StatusPanel::showText(const QString& text) {
    if (text == this->text())
        return;
    const CellText& before = shaped();
    CellText after(fitted(text), font(), *m_shaper);
    const QRect changed = changedPart(before, after);
    m_shaped = std::move(after);
    // The label repaints all its contents for a new text; only the part that
    // changed is.
    if (changeWithoutRepaint(*this, [&] { setText(text); }))
        update(changed);
}

QRect StatusPanel::changedPart(const CellText& before, const CellText& after) {
    // The statistics and the clock change in their last characters: a text
    // drawn from the left repaints from the last character the two share,
    // which a changed neighbour may kern against or overhang, to the end of
    // the longer one. Other texts repaint the contents.
    const QRect contents = contentsRect();
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (!(align & Qt::AlignLeft) || !before.plain() || !after.plain())
        return contents;
    const QString& a = before.text();
    const QString& b = after.text();
    qsizetype shared = 0;
    while (shared < a.size() && shared < b.size() && a[shared] == b[shared])
        ++shared;
    if (shared < 2)
        return contents;
    const std::optional<ShapedLine> kept = m_shaper->shape(a.left(shared - 1), font());
    if (!kept)
        return contents;
    constexpr int kInk = 2;
    const QRect area = textArea();
    const int left = area.left() + static_cast<int>(std::floor(kept->measures.advance)) - kInk;
    const int right =
        area.left() + static_cast<int>(std::ceil(std::max(before.width(), after.width()))) + kInk;
    return QRect(QPoint(left, contents.top()), QPoint(right, contents.bottom())) & contents;
}

void StatusPanel::setShortenedToFit(bool on) {
    m_shortened = on;
    update();
}

QString StatusPanel::fitted(const QString& text) const {
    return m_shortened ? fittedMessage(text, fontMetrics(), textArea().width()) : text;
}

QString StatusPanel::shownText() const {
    return shaped().text();
}

const CellText& StatusPanel::shaped() const {
    // A shortened text follows the panel's width, which the status bar sets.
    const QString shown = fitted(text());
    if (!m_shaped || m_shaped->text() != shown)
        m_shaped.emplace(shown, font(), *m_shaper);
    return *m_shaped;
}

qreal StatusPanel::textWidth() const {
    return shaped().width();
}

QSize StatusPanel::sizeHint() const {
    return minimumSize() == maximumSize() ? maximumSize() : QLabel::sizeHint();
}

QSize StatusPanel::minimumSizeHint() const {
    return minimumSize() == maximumSize() ? maximumSize() : QLabel::minimumSizeHint();
}

void StatusPanel::paintEvent(QPaintEvent* event) {
    // As a label draws a plain text: the frame, then the text in the contents
    // less the margin and, beside a frame, an indent of half an "x". A new
    // text repaints within the contents, and the frame around them stays.
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(QPalette::Window));
    if (!contentsRect().contains(event->rect()))
        drawFrame(&painter);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    shaped().draw(painter, textArea(), QStyle::visualAlignment(layoutDirection(), alignment()));
}

QRect StatusPanel::textArea() const {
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
    return area;
}

void StatusPanel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        m_shaped.reset();
    QLabel::changeEvent(event);
}

StatusPanelSlot::StatusPanelSlot(StatusPanel* panel, QWidget* parent)
    : QWidget(parent), m_panel(panel) {
    panel->setParent(this);
    setSizePolicy(panel->sizePolicy());
}

QSize StatusPanelSlot::sizeHint() const {
    return m_panel->sizeHint();
}

QSize StatusPanelSlot::minimumSizeHint() const {
    return m_panel->minimumSizeHint();
}

void StatusPanelSlot::resizeEvent(QResizeEvent* event) {
    m_panel->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}

} // namespace zrm
