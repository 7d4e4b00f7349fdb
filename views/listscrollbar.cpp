#include "views/listscrollbar.h"

#include "views/repainthold.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>

namespace zrm {

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget* parent, PaceClock& clock)
    : QScrollBar(orientation, parent),
      m_repaint(
          clock, std::chrono::milliseconds(kRepaintEveryMs), [this] { showLook(); },
          // Rows come with readings: a later one takes the repaint along.
          std::chrono::milliseconds(kGraceMs)) {}

ListScrollBar::Look ListScrollBar::look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
}

void ListScrollBar::showLook() {
    const Look now = look();
    if (now == m_shown)
        return;
    // A handle that moved along the groove repaints where it was and where it
    // is: the groove and arrows elsewhere look as they did. At an end the
    // arrows change too.
    if (now.atMinimum == m_shown.atMinimum && now.atMaximum == m_shown.atMaximum) {
        update((m_shown.handle | now.handle).adjusted(-kReach, -kReach, kReach, kReach) & rect());
        m_shown = now;
    } else {
        update();
    }
}

void ListScrollBar::setRangeQuietly(int maximum, int pageStep, int value) {
    // The slider asks for a repaint on any change of range; the look decides.
    const bool held = changeWithoutRepaint(*this, [&] {
        setPageStep(pageStep);
        // The scroll area hears of every new range through a queued call
        // that lays out its bars, to show or hide this one. A range that
        // grows from one that needed the bar changes neither that nor the
        // value: the call is spared (the value's own signal still goes out).
        const bool quiet = this->maximum() > 0 && maximum >= this->maximum();
        {
            const QSignalBlocker blocker(quiet ? this : nullptr);
            setRange(0, maximum);
        }
        setValue(value);
    });
    if (held && look() != m_shown)
        m_repaint.request();
}

void ListScrollBar::paintEvent(QPaintEvent* event) {
    // A part painted alone (the pointer over an arrow) may show a newer look
    // than the rest; only a whole paint is taken as what the screen shows.
    if (event->rect() == rect())
        m_shown = look();
    // Under the pointer or pressed, the bar shows which part is hovered or
    // held, which only the base class knows.
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    QPainter painter(this);
    // Fusion draws the groove whatever the range, then the handle and the
    // arrows over it: the groove is drawn once for many ranges, and each
    // band of a repaint draws over it the parts that reach into the band.
    const qreal ratio = devicePixelRatio();
    const bool fusion = style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
    const bool keepsGroove = fusion && ratio == std::floor(ratio);
    drawBands(painter, event->rect(), option, keepsGroove ? &groove(option, ratio) : nullptr);
}

void ListScrollBar::drawBands(QPainter& painter, const QRect& area,
                              const QStyleOptionSlider& option, const QImage* groove) const {
    // Qt hands a fill of more than some 95 scan lines to its helper threads,
    // and on a small machine the hand-off costs more than the fill. The bar
    // is drawn in bands of fewer lines, each into an image of its own: the
    // style's strokes do not all keep to a clip.
    const qreal ratio = devicePixelRatio();
    const QStyle::SubControl overGroove[] = {
        QStyle::SC_ScrollBarSlider, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine};
    QRect reaches[std::size(overGroove)];
    if (groove)
        for (std::size_t i = 0; i < std::size(overGroove); ++i)
            reaches[i] = style()
                             ->subControlRect(QStyle::CC_ScrollBar, &option, overGroove[i], this)
                             .adjusted(-kReach, -kReach, kReach, kReach);
    for (int top = area.top(); top <= area.bottom(); top += kBandLines) {
        const QRect band(area.left(), top, area.width(),
                         std::min(kBandLines, area.bottom() + 1 - top));
        const QRect pixels(band.topLeft() * ratio, band.size() * ratio);
        QStyleOptionSlider bandOption = option;
        QImage image;
        if (groove) {
            bandOption.subControls = QStyle::SC_None;
            for (std::size_t i = 0; i < std::size(overGroove); ++i)
                if (band.intersects(reaches[i]))
                    bandOption.subControls |= overGroove[i];
            if (bandOption.subControls == QStyle::SC_None) {
                painter.drawImage(QRectF(band), *groove, QRectF(pixels));
                continue;
            }
            image = groove->copy(pixels);
        } else {
            image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        image.setDevicePixelRatio(ratio);
        QPainter bandPainter(&image);
        bandPainter.translate(-band.topLeft());
        style()->drawComplexControl(QStyle::CC_ScrollBar, &bandOption, &bandPainter, this);
        bandPainter.end();
        painter.drawImage(band.topLeft(), image);
    }
}

const QImage& ListScrollBar::groove(const QStyleOptionSlider& option, qreal ratio) {
    const GrooveKey key{size(),
                        ratio,
                        option.palette.cacheKey(),
                        static_cast<int>(option.state),
                        option.sliderValue == option.minimum,
                        option.sliderValue == option.maximum};
    if (key == m_grooveKey && !m_groove.isNull())
        return m_groove;
    m_grooveKey = key;
    QStyleOptionSlider bare = option;
    bare.subControls = QStyle::SC_ScrollBarGroove;
    m_groove = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_groove.setDevicePixelRatio(ratio);
    QPainter painter(&m_groove);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    drawBands(painter, rect(), bare);
    return m_groove;
}

} // namespace zrm
