#include "views/analogmeterview.h"

#include "views/analogdial.h"
#include "views/canvas.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace zrm {

namespace {

const QColor kNeedleColor(255, 0, 0);

QFont dialFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8);
    return font;
}

} // namespace

AnalogMeterView::AnalogMeterView(State& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_logo(new QLabel(this)) {
    const double scale = Canvas::pixelsPerTwip(*this);
    setFixedSize(twipsToPixels(kWidthTwips, scale), twipsToPixels(kHeightTwips, scale));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(dialFont());

    m_logo->setObjectName(QStringLiteral("picLogo"));
    m_logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_logo->setAutoFillBackground(true);
    m_logo->setGeometry(twipsToPixels((kWidthTwips - kLogoWidthTwips) / 2.0, scale),
                        twipsToPixels(kLogoTopTwips, scale), twipsToPixels(kLogoWidthTwips, scale),
                        twipsToPixels(kLogoHeightTwips, scale));
    setColors(m_fore, m_back);
}

void AnalogMeterView::DrawAnalogMeter() {
    m_state.reading.NeedleLast = m_state.reading.NeedlePercent;
    update();
}

void AnalogMeterView::refresh() {
    DrawAnalogMeter();
}

void AnalogMeterView::setColors(const QColor& fore, const QColor& back) {
    m_fore = fore;
    m_back = back;
    QPalette palette = m_logo->palette();
    palette.setColor(QPalette::Window, back);
    m_logo->setPalette(palette);
    update();
}

void AnalogMeterView::setLogo(const QPixmap& logo) {
    m_logo->setPixmap(logo);
}

void AnalogMeterView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const double scale = Canvas::pixelsPerTwip(*this);
    Canvas canvas(painter, scale, width() / scale, height() / scale, m_back, m_fore);
    canvas.clear();

    const DialTextMetrics metrics{[&canvas](const std::string& text) {
                                      return canvas.textWidth(QString::fromStdString(text));
                                  },
                                  [&canvas](const std::string& text) {
                                      return canvas.textHeight(QString::fromStdString(text));
                                  }};
    const CurrentReading& reading = m_state.reading;
    const DialArea area{canvas.width(), canvas.height(), static_cast<double>(logoBottomTwips())};
    const auto items =
        analogDialDrawing(area, reading, m_state.branding, reading.NeedlePercent, metrics);
    m_state.reading.NeedleLast = reading.NeedlePercent;

    for (const DialItem& item : items) {
        if (const auto* line = std::get_if<DialLine>(&item)) {
            if (line->needle)
                canvas.line(line->x1, line->y1, line->x2, line->y2, kNeedleColor);
            else
                canvas.line(line->x1, line->y1, line->x2, line->y2);
        } else if (const auto* arc = std::get_if<DialArc>(&item)) {
            canvas.arc(arc->cx, arc->cy, arc->radius, arc->startRadians, arc->endRadians);
        } else if (const auto* circle = std::get_if<DialCircle>(&item)) {
            canvas.circle(circle->cx, circle->cy, circle->radius);
        } else if (const auto* text = std::get_if<DialText>(&item)) {
            canvas.moveTo(text->x, text->y);
            canvas.print(QString::fromStdString(text->text), false);
        }
    }
}

} // namespace zrm
