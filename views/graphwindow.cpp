/*
 * Draws the trend picture into an off-screen image, copies that image to the screen and paints the
 * pointer's cursor over the copy, so the cursor is not part of the image. The frame is computed
 * from the shared meter state, the first sample and the picture's size, and a changed frame marks
 * the image stale through m_cacheValid. A new sample adds one line to an image that still holds;
 * otherwise the whole image is rendered again from the buffer. Repaints caused by readings pass
 * through two pacers, while zooming, panning and resizing go straight to the widget. The x zoom
 * lives in the shared state and the first sample in the window, so both must be set before the
 * frame is computed.
 */
#include "views/graphwindow.h"

#include "base/numbertext.h"
#include "files/logformat.h"
#include "views/canvas.h"
#include "views/graphview.h"
#include "views/imagediff.h"
#include "views/scaledialog.h"
#include "views/twiplayout.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSvgGenerator>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zrm {

namespace {

constexpr int kScaleDialogDrop = 200; // twips below the graph window's top
// The left margin of every on-screen frame.
constexpr std::int16_t kScreenLeftMargin = 100;
// One wheel step zooms by this factor.
constexpr double kWheelZoomStep = 1.25;
// Values from this size on are the overload mark of a log file.
constexpr double kOverloadValue = 999999999999.0;

// The drawing area; it paints through its owner, which reads the state.
class GraphPicture : public QWidget {
  public:
    GraphPicture(QWidget* parent, std::function<void(QPainter&, const QRegion&)> paint)
        : QWidget(parent), m_paint(std::move(paint)) {
        // Qt does not erase the background of an opaque widget, so the paint function has to cover
        // the whole region it is given. The window does so by drawing the full image first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    // The region is handed on because the owner must tell a paint of the whole picture from one of
    // a few rectangles.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        m_paint(painter, event->region());
    }

  private:
    std::function<void(QPainter&, const QRegion&)> m_paint;
};

// The zoom rate the Set X Zoom dialog opens with: four significant digits,
// enough to tell one rate from another (Fit and the wheel leave any rate).
double shownZoomRate(double xZoom) {
    // The dialog's rate is a tenth of the zoom: the starting zoom of 10 twips per sample reads as
    // 1. setXZoom multiplies by 10 on the way back.
    const double rate = xZoom / 10;
    // Written as a negation so that NaN is caught too. Zero must not reach log10, whose infinite
    // result has no int value.
    if (!(rate > 0) || !std::isfinite(rate))
        return rate;
    // A rate of 0.0123456 has a logarithm of about -1.9, floored to -2, which gives 5 decimals and
    // 0.01235. From 10000 on the count would turn negative and is held at 0, so whole digits are
    // kept: 12345.6 becomes 12346.
    const int decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(rate))));
    return roundHalfEven(rate, decimals);
}

TwipRect twipRect(const TwipBox& box) {
    return {box.left, box.top, box.width, box.height};
}

} // namespace

// Members are initialised in the order of their declaration, which puts m_pic before the buttons
// and the readout that have it as their parent. The repaint pacer is made with Ends::WhenSettled,
// the counterpart of the settled() calls in repaintChanged and paintPicture.
GraphWindow::GraphWindow(MeterState& state, QWidget* mainWindow, PaceClock& clock)
    : QWidget(mainWindow, Qt::Tool), m_state(state),
      m_pic(
          new GraphPicture(this, [this](QPainter& painter,
                                        const QRegion& region) { paintPicture(painter, region); })),
      m_btnSet(new QPushButton(QStringLiteral("Set X Zoom"), m_pic)),
      m_btnFit(new QPushButton(QStringLiteral("Fit"), m_pic)),
      m_btnFitY(new QPushButton(QStringLiteral("Fit Y"), m_pic)), m_readout(new QLabel(m_pic)),
      m_placer(
          this, mainWindow,
          {PlacementSide::Below, PlacementSide::Right, PlacementSide::Above, PlacementSide::Left}),
      m_segments(clock, std::chrono::milliseconds(40), [this] { showNewSegments(); }),
      m_repaint(
          clock, std::chrono::milliseconds(200), [this] { repaintPicture(); },
          std::chrono::milliseconds::zero(), Pacer::Ends::WhenSettled),
      m_message(messageBoxHandler(this)) {
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QStringLiteral("Graph"));
    setFont(smallSansFont());

    m_pic->setObjectName(QStringLiteral("pic"));
    m_btnSet->setObjectName(QStringLiteral("btnSet"));
    m_btnFit->setObjectName(QStringLiteral("btnFit"));
    m_btnFitY->setObjectName(QStringLiteral("btnFitY"));
    m_readout->setObjectName(QStringLiteral("lblReadout"));
    m_btnFit->setToolTip(QStringLiteral("Show the whole recording (F)"));
    m_btnFitY->setToolTip(QStringLiteral("Scale the Y axis to the samples shown"));
    m_btnFitY->setCheckable(true);
    for (QPushButton* button : {m_btnFit, m_btnFitY})
        button->setFocusPolicy(Qt::NoFocus);
    // The readout lies over the picture's top row. Without this it would take the mouse events
    // there, and the cursor would be lost on passing over it.
    m_readout->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without tracking, Qt reports moves only while a button is held, and the readout would not
    // follow a free pointer.
    m_pic->setMouseTracking(true);
    m_pic->installEventFilter(this);

    // These are starting values. computeFrame reads the x zoom from the shared state each time,
    // while the y zoom carries over with the rest of m_layout.
    m_layout.GraphXZoom = state.graph.GraphXZoom;
    m_layout.GraphYZoom = state.graph.GraphYZoom;

    const double scale = Canvas::pixelsPerTwip(*this);
    setMinimumSize(twipsToPixels(kGraphMinClientWidth, scale),
                   twipsToPixels(kGraphMinClientHeight, scale));
    resize(twipsToPixels(kGraphClientWidth, scale), twipsToPixels(kGraphClientHeight, scale));
    // Qt holds back the resize event of a window that is not shown yet, so the parts are placed
    // here rather than left to resizeEvent.
    layoutParts();

    connect(m_btnSet, &QPushButton::clicked, this, &GraphWindow::setXZoom);
    connect(m_btnFit, &QPushButton::clicked, this, &GraphWindow::fitAll);
    connect(m_btnFitY, &QPushButton::toggled, this, &GraphWindow::setFitY);
    auto* fitKey = new QShortcut(QKeySequence(Qt::Key_F), this);
    connect(fitKey, &QShortcut::activated, this, &GraphWindow::fitAll);
    // Passing the members to themselves leaves the colours as they are; the call is made to give
    // the readout's palette its text colour.
    setColors(m_back, m_fore);
}

void GraphWindow::setColors(const QColor& back, const QColor& fore) {
    m_back = back;
    m_fore = fore;
    QPalette palette = m_readout->palette();
    palette.setColor(QPalette::WindowText, fore);
    m_readout->setPalette(palette);
    // The image has the old colours drawn into it. The update leads to paintPicture, which renders
    // a stale image again before copying it.
    m_cacheValid = false;
    m_pic->update();
}

// An empty function brings the file dialog back, because saveAs tests the asker before calling it.
void GraphWindow::setFileNameAsker(std::function<QString(const QString&)> asker) {
    m_askFileName = std::move(asker);
}

void GraphWindow::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

std::int32_t GraphWindow::pictureWidthTwips() const {
    return pictureTwips().width();
}

std::int32_t GraphWindow::pictureHeightTwips() const {
    return pictureTwips().height();
}

QSize GraphWindow::pictureTwips() const {
    // The resolution comes from the screen, through a few calls: it is asked
    // once for both sides. A window that has not shown has no screen of its
    // own, and Qt looks one up by the window's place at each ask, every
    // packet: hidden, the window keeps the resolution it last had.
    if (isVisible() || !m_pictureScale)
        m_pictureScale = Canvas::pixelsPerTwip(*m_pic);
    // At a scale of 1/15 pixel per twip, a picture 700 pixels wide measures 10500 twips.
    const double scale = *m_pictureScale;
    return {static_cast<int>(std::lround(m_pic->width() / scale)),
            static_cast<int>(std::lround(m_pic->height() / scale))};
}

// Samples are numbered from 1 and element 0 of SampleValues is not one of them, so a vector of
// 1001 holds 1000. With a BufferSize of 1000 and 1200 records the result is 1000. An empty vector
// makes held -1, which is raised to 0 because clamp needs an upper bound no lower than its lower
// one.
std::int32_t GraphWindow::sampleCount() const {
    const auto held = static_cast<std::int64_t>(m_state.samples.SampleValues.size()) - 1;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::min(m_state.context.settings.BufferSize, m_state.samples.FileRecordCount), 0,
        std::max<std::int64_t>(held, 0)));
}

void GraphWindow::layoutParts() {
    const double scale = Canvas::pixelsPerTwip(*this);
    const GraphWindowParts parts =
        graphWindowParts(static_cast<std::int32_t>(std::lround(width() / scale)),
                         static_cast<std::int32_t>(std::lround(height() / scale)));
    placeTwips(m_pic, twipRect(parts.pic));
    placeTwips(m_btnSet, twipRect(parts.btnSet));
    placeTwips(m_btnFit, twipRect(parts.btnFit));
    placeTwips(m_btnFitY, twipRect(parts.btnFitY));
    placeTwips(m_readout, twipRect(parts.readout));
}

// The result tells only whether this call changed something. An image that was already stale stays
// so when false is returned, which is why callers test m_cacheValid instead of the result.
bool GraphWindow::computeFrame() {
    const std::span<const double> values = m_state.samples.SampleValues;
    const std::int32_t count = sampleCount();
    if (count < m_summary.count()) {
        // A new buffer that nobody announced: start the summary again.
        m_summary.clear();
        m_cacheValid = false;
    }
    // The summary has to be current before fitYRange reads it below.
    m_summary.update(values, count);

    // Work goes on in a copy, so that m_layout still holds the previous layout for the comparison
    // further down.
    GraphLayout layout = m_layout;
    layout.GraphXZoom = m_state.graph.GraphXZoom;
    layout.firstSample = m_firstSample;
    const QSize twips = pictureTwips();
    const std::int32_t width = twips.width();
    std::optional<ValueRange> range;
    // Without Fit Y the range stays empty, and the frame is scaled by the limits.
    if (m_fitY) {
        const SampleSpan shown =
            visibleSamples({layout.GraphXZoom, m_firstSample}, kScreenLeftMargin, width, count);
        range = fitYRange(m_summary, values, shown.first, shown.last,
                          m_state.reading.ActiveLimitLow, m_state.reading.ActiveLimitHigh);
    }
    const std::int32_t height = twips.height();
    // Whatever the frame depends on must be listed here; a change to something left out would
    // return early and leave the old frame standing. With Fit Y the range itself is the input, so
    // a new sample that does not alter the range costs no new frame.
    FrameInputs inputs{range,
                       m_state.reading.ActiveLimitLow,
                       m_state.reading.ActiveLimitHigh,
                       m_state.reading.UnitText,
                       quantityLimits(m_state.context.settings, m_state.reading.UnitText),
                       width,
                       height,
                       layout.GraphXZoom,
                       layout.firstSample};
    if (m_frameInputs && *m_frameInputs == inputs)
        return false;
    // The qualifier is needed because the member function of the same name hides the free one.
    GraphFrame frame = zrm::DrawGraphFrame(m_state.context.settings, m_state.reading, layout,
                                           height, width, 1, range);
    m_frameInputs = std::move(inputs);
    // This must come before the assignments, which overwrite the values compared with. Different
    // inputs can still give an equal layout and frame, and then the image remains usable.
    const bool changed = !(layout == m_layout) || !(frame == m_frame);
    m_layout = layout;
    m_frame = std::move(frame);
    if (changed)
        m_cacheValid = false;
    return changed;
}

// One of the two signals goes out on every call, even when the frame is unchanged, so a listener
// is told the present state each time. The saved error text is not cleared by a valid frame, and
// the same error coming back uses it again.
void GraphWindow::DrawGraphFrame() {
    computeFrame();
    if (!m_frame.rangeError.empty()) {
        if (m_frame.rangeError != m_rangeError) {
            m_rangeError = m_frame.rangeError;
            m_rangeErrorText =
                QString::fromStdString(m_rangeError) + QString::fromUtf8(kRangeErrorHint);
        }
        emit rangeError(m_rangeErrorText);
    } else
        emit rangeValid();
    // Every packet asks for the frame; the picture repaints only when it changed.
    if (!m_cacheValid)
        repaintSoon();
}

void GraphWindow::repaintSoon() {
    // Cleared for a hidden window as well, so that its first paint after showing renders the image
    // anew.
    m_cacheValid = false;
    // A hidden window is painted whole when it shows again: readings for it
    // need not wake the program.
    if (isVisible())
        m_repaint.request();
}

void GraphWindow::refresh() {
    // The samples may have changed in place (a new recording, an opened
    // file, a new limit unit): their summary starts again.
    m_summary.clear();
    restart();
    // DrawGraphFrame asks for a repaint only when the image is already stale, and an equal frame
    // does not make it so although the samples may differ. The repaint is therefore started here,
    // without waiting for the pacer's interval.
    m_repaint.runNow();
}

void GraphWindow::showNewScale() {
    // A reading of another sign or unit changes the frame, not the samples
    // held: their summary stays, where building it anew would walk the whole
    // recording at every change of unit.
    restart();
    // restart can leave the image stale without a repaint having been requested, namely when the
    // frame came out the same.
    repaintSoon();
}

// The last buffered value becomes the start of the next segment, so plotting goes on from where
// the redrawn curve ends. An empty buffer starts from 0.
void GraphWindow::restart() {
    const std::int32_t count = sampleCount();
    m_state.graph.GraphPrevValue =
        count > 0 ? m_state.samples.SampleValues[static_cast<std::size_t>(count)] : 0.0;
    DrawGraphFrame();
    // Set after DrawGraphFrame because an equal frame leaves the image valid, yet the curve in it
    // may be out of date.
    m_cacheValid = false;
    // The sample under the pointer may not exist in the new buffer, or may have another value
    // there.
    m_cursorSample.reset();
    if (!m_readout->text().isEmpty())
        m_readout->clear();
}

// Sample n must already be in the buffer: when the image is stale nothing is drawn here, and the
// sample appears only because the later redraw reads it from there.
void GraphWindow::PlotGraphPoint(int n) {
    // With Fit Y a sample may widen the range; any change draws everything.
    computeFrame();
    // This runs ahead of the returns below since it also moves GraphPrevValue on to LastValue.
    // Skipping it for a hidden window or a stale image would start the next segment at an old
    // value.
    const auto line = zrm::PlotGraphPoint(m_state.graph, m_layout, m_state.reading.LastValue, n);
    if (!m_cacheValid || !isVisible()) {
        repaintSoon();
        return;
    }
    // A segment that ends left of the vertical axis is not visible.
    if (!line || n < m_firstSample)
        return;
    const double scale = Canvas::pixelsPerTwip(*m_pic);
    QPainter painter(&m_cache);
    Canvas canvas(painter, scale, m_layout.width, m_layout.height, m_back, m_fore);
    const double left = m_layout.GraphXOrigin * scale;
    // A segment may begin left of the axis and end right of it. With the first sample at 50.5, the
    // line from 50 to 51 would otherwise run into the axis labels.
    if (m_firstSample > 0)
        painter.setClipRect(QRectF(left, 0, m_pic->width() - left, m_pic->height()));
    canvas.line(line->x1, line->y1, line->x2, line->y2);
    painter.end();
    const QRectF changed =
        QRectF(QPointF(line->x1, line->y1) * scale, QPointF(line->x2, line->y2) * scale)
            .normalized();
    // The two pixels on each side allow for the pen's width. They also give a level segment, whose
    // box can have no height, an area to repaint. Rectangles add up here until the pacer shows
    // them together.
    m_newSegments |= changed.toAlignedRect().adjusted(-2, -2, 2, 2);
    m_segments.request();
}

// When the image is stale the rectangle is kept, not cleared, since repaintChanged adds it to the
// tiles it sends.
void GraphWindow::showNewSegments() {
    // A picture drawn anew shows them with what changed.
    if (!m_cacheValid)
        return;
    if (!m_newSegments.isEmpty())
        m_pic->update(m_newSegments);
    m_newSegments = {};
}

void GraphWindow::RedrawGraphForUnit() {
    // The limits have to be selected first, because computeFrame reads them from the reading.
    selectLimitsForUnit(m_state.context.settings, m_state.reading);
    DrawGraphFrame();
}

// The fit is made once: samples recorded later do not change the zoom or the first sample, so the
// curve can grow past the right edge.
void GraphWindow::fitAll() {
    const GraphXView view = fitX(sampleCount(), pictureWidthTwips(), kScreenLeftMargin);
    m_state.graph.GraphXZoom = view.xZoom;
    m_firstSample = view.firstSample;
    frameChanged();
}

void GraphWindow::setFitY(bool on) {
    m_fitY = on;
    // Checking the button emits toggled, which calls this function again. That inner call finds
    // the button already in the wanted state, so it goes no deeper. The test matters when the
    // change comes from the context menu or a caller.
    if (m_btnFitY->isChecked() != on)
        m_btnFitY->setChecked(on);
    // frameChanged emits no signals, so this call is what reports a range error that Fit Y has
    // ended or brought back.
    DrawGraphFrame();
    frameChanged();
}

// Zoom and first sample change together. With the axis at 100, a zoom of 10 and first sample 0,
// the pointer at 1100 is on sample 100. A factor of 2 makes the zoom 20, and the first sample
// becomes 50 to keep sample 100 at 1100.
void GraphWindow::zoomAt(double xTwips, double factor) {
    const GraphXView view = zoomAbout({m_state.graph.GraphXZoom, m_firstSample}, xTwips, factor,
                                      m_layout.GraphXOrigin, sampleCount());
    m_state.graph.GraphXZoom = view.xZoom;
    m_firstSample = view.firstSample;
    frameChanged();
}

// Moving the content right shows earlier samples: at a zoom of 10, a dxTwips of 50 takes the first
// sample from 20 to 15. Only the first sample is taken from the result, as panning leaves the zoom
// alone.
void GraphWindow::panBy(double dxTwips) {
    m_firstSample =
        zrm::panBy({m_state.graph.GraphXZoom, m_firstSample}, dxTwips, sampleCount()).firstSample;
    frameChanged();
}

// The image is dropped whatever computeFrame finds, and the update bypasses the pacer, so a user's
// action shows at the next paint.
void GraphWindow::frameChanged() {
    computeFrame();
    m_cacheValid = false;
    m_pic->update();
}

void GraphWindow::pointAt(std::optional<double> xTwips) {
    m_cursorSample.reset();
    if (xTwips && m_layout.drawn)
        m_cursorSample = sampleUnderPointer(m_layout, *xTwips, sampleCount());
    if (!m_cursorSample) {
        m_readout->clear();
        // The old cursor is on the screen only, so copying the image again removes it.
        m_pic->update();
        return;
    }
    const auto n = static_cast<std::size_t>(*m_cursorSample);
    const Samples& samples = m_state.samples;
    // The buffer holds every sample in the present unit, whatever unit it was
    // recorded in (a meter moved from ohms to volts): the readout shows it as
    // it was recorded, as the list does.
    const double buffered = samples.SampleValues[n];
    double value = buffered;
    std::string unit = m_state.reading.UnitText;
    if (n < samples.SampleUnits.size() && samples.SampleScale != 0) {
        unit = samples.SampleUnits[n].trimmed();
        // With a SampleScale of 1000, a buffered 4700 reads 4.7 again. When the scale is 0 or the
        // sample has no unit entry, the buffered value is shown in the present unit instead.
        value = buffered / samples.SampleScale;
    }
    // An overload mark stays one whichever way a rescale has moved it.
    QString valueText = buffered >= kOverloadValue || value >= kOverloadValue
                            ? QStringLiteral("0L")
                            : QString::fromStdString(plainNumber(roundHalfEven(value, 6)));
    QString text = QStringLiteral("Sample %1   ").arg(*m_cursorSample);
    // Times, units and AC marks are separate vectors that may be shorter than the values, so each
    // is checked against its own size before it is read.
    if (n < samples.SampleTimes.size())
        text +=
            QString::fromStdString(listTimeText(samples.SampleTimes[n])) + QStringLiteral("   ");
    text += valueText + QLatin1Char(' ') + QString::fromStdString(unit);
    if (n < samples.SampleAC.size() && samples.SampleAC[n] == 1)
        text += QStringLiteral(" AC");
    m_readout->setText(text);
    m_pic->update();
}

QString GraphWindow::readoutText() const {
    return m_readout->text();
}

void GraphWindow::renderPicture() {
    const QSize twips = pictureTwips();
    // The picture's size in twips can differ from the one the frame was made for, and the frame
    // and the canvas must agree.
    if (m_layout.width != twips.width() || m_layout.height != twips.height())
        computeFrame();
    const qreal ratio = m_pic->devicePixelRatioF();
    // The image is sized in device pixels: 700 by 200 at a ratio of 1.5 makes 1050 by 300. Setting
    // the ratio before the painter opens lets drawing go on in the widget's own coordinates.
    m_cache = QImage(m_pic->size() * ratio, QImage::Format_RGB32);
    m_cache.setDevicePixelRatio(ratio);
    QPainter painter(&m_cache);
    painter.setFont(m_pic->font());
    const double scale = Canvas::pixelsPerTwip(*m_pic);
    Canvas canvas(painter, scale, twips.width(), twips.height(), m_back, m_fore);
    canvas.setTextCache(&m_labels);
    // A new QImage has undefined contents, so it is filled before anything is drawn.
    canvas.clear();
    paintGraphPicture(canvas, m_frame, m_layout, m_state.samples.SampleValues, sampleCount(), scale,
                      &m_summary);
    m_cacheValid = true;
    // The screen still shows the previous image. paintPicture sets this again on a full paint, and
    // repaintChanged after sending the differing tiles.
    m_cacheOnScreen = false;
}

void GraphWindow::repaintPicture() {
    // After the work that asked, which may add to the picture (a packet's
    // sample after its new frame).
    QMetaObject::invokeMethod(this, &GraphWindow::repaintChanged, Qt::QueuedConnection);
}

void GraphWindow::repaintChanged() {
    m_repaint.settled();
    // A new unit or range changes the axes' numbers and the segments' places,
    // seldom much of the picture: it is drawn anew and only the tiles where
    // it differs from the one on the screen are sent there, with any segments
    // drawn onto the old one and not shown yet.
    const qreal ratio = m_pic->devicePixelRatioF();
    // This call was queued, so the window may have been hidden or painted since. Tiles can be
    // compared only between images of equal size and ratio, and only when the screen shows the old
    // image without a cursor, since the cursor is in neither image. In the other cases the whole
    // picture is updated.
    if (!isVisible() || m_cacheValid || !m_cacheOnScreen || m_cursorOnScreen || m_cursorSample ||
        m_cache.size() != m_pic->size() * ratio || m_cache.devicePixelRatio() != ratio) {
        m_pic->update();
        return;
    }
    // The copy shares its pixels with m_cache. renderPicture assigns a new image rather than
    // drawing over this one, so the old picture stays intact for the comparison.
    const QImage shown = m_cache;
    renderPicture();
    m_pic->update(changedTiles(shown, m_cache, ratio) | m_newSegments);
    m_newSegments = {};
    // renderPicture cleared this, but the tiles sent and the unchanged remainder together make the
    // screen match the new image.
    m_cacheOnScreen = true;
}

QImage GraphWindow::pictureImage() {
    if (!m_cacheValid || m_cache.size() != m_pic->size() * m_pic->devicePixelRatioF())
        renderPicture();
    // QImage copies on write, so segments drawn later do not alter an image the caller has kept.
    return m_cache;
}

void GraphWindow::paintPicture(QPainter& painter, const QRegion& region) {
    // A repaint on its way draws the latest frame.
    m_repaint.settled();
    painter.drawImage(QPointF(0, 0), pictureImage());
    // A partial paint says nothing about the rest of the screen, so only a full one may record
    // that the image is shown or that the cursor is gone.
    const bool whole = region == QRegion(m_pic->rect());
    if (whole)
        m_cacheOnScreen = true;
    // The buffer may have been replaced since the pointer last moved.
    if (!m_cursorSample || !m_layout.drawn || *m_cursorSample > sampleCount()) {
        if (whole)
            m_cursorOnScreen = false;
        return;
    }
    m_cursorOnScreen = true;
    const double value = m_state.samples.SampleValues[static_cast<std::size_t>(*m_cursorSample)];
    const double scale = Canvas::pixelsPerTwip(*m_pic);
    const double x = m_layout.x(static_cast<double>(*m_cursorSample)) * scale;
    QColor dim = m_fore;
    dim.setAlpha(140);
    painter.setPen(QPen(dim, 0, Qt::DotLine));
    painter.drawLine(QPointF(x, m_layout.GraphTopMargin * scale),
                     QPointF(x, (m_layout.height - m_layout.GraphTopMargin) * scale));
    // A value that cannot be plotted gets the vertical line but no circle.
    if (plottable(value)) {
        // A value far outside the axis range gives an enormous coordinate. It is held to a million
        // pixels either way, which is still well off the picture.
        const double y = std::clamp(m_layout.y(value) * scale, -1e6, 1e6);
        painter.setPen(QPen(m_fore, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(x, y), 3.0, 3.0);
    }
}

// Returning true keeps an event from the picture widget, and false lets it go on there. Positions
// are divided by the scale because the view functions work in twips.
bool GraphWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pic)
        return QWidget::eventFilter(watched, event);
    const double scale = Canvas::pixelsPerTwip(*m_pic);
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Qt reports 120 for one notch of a usual wheel, and finer devices send less. A delta of
        // 60 is half a step and zooms by the square root of 1.25, about 1.118; a full notch back
        // gives 0.8.
        const double steps = wheel->angleDelta().y() / 120.0;
        if (steps != 0)
            zoomAt(wheel->position().x() / scale, std::pow(kWheelZoomStep, steps));
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragStart = mouse->position() / scale;
        m_dragFirstSample = m_firstSample;
        m_pic->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF at = mouse->position() / scale;
        if (m_dragStart && (mouse->buttons() & Qt::LeftButton)) {
            // Each move starts again from the first sample at the press and pans by the whole
            // distance. Adding up single moves would lose the grip at the ends of the recording,
            // where panBy stops the view but the pointer goes on.
            m_firstSample = m_dragFirstSample;
            panBy(at.x() - m_dragStart->x());
        }
        // Called after the pan, so the sample is looked up in the moved layout.
        pointAt(at.x());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_dragStart) {
            m_dragStart.reset();
            m_pic->unsetCursor();
            return true;
        }
        return false;
    case QEvent::Leave:
        pointAt(std::nullopt);
        return false;
    case QEvent::ContextMenu:
        showContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

void GraphWindow::showContextMenu(const QPoint& globalPos) {
    // popup returns at once, so the menu must outlive this function; it deletes itself on closing.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Save Picture as &PNG..."), this,
                    [this] { saveAs(QStringLiteral("PNG images (*.png)"), false); });
    menu->addAction(QStringLiteral("Save Picture as &SVG..."), this,
                    [this] { saveAs(QStringLiteral("SVG images (*.svg)"), true); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Fit"), this, &GraphWindow::fitAll);
    QAction* fitY = menu->addAction(QStringLiteral("Fit &Y"));
    fitY->setCheckable(true);
    // Set before the connection is made, or opening the menu with Fit Y on would already call
    // setFitY.
    fitY->setChecked(m_fitY);
    connect(fitY, &QAction::toggled, this, &GraphWindow::setFitY);
    menu->popup(globalPos);
}

void GraphWindow::saveAs(const QString& filter, bool svg) {
    QString name =
        m_askFileName
            ? m_askFileName(filter)
            : QFileDialog::getSaveFileName(this, QStringLiteral("Save Picture"), QString(), filter);
    if (name.isEmpty())
        return;
    // A name such as trace becomes trace.png or trace.svg, and one with a suffix is kept. The
    // format follows the chosen command, not the suffix.
    if (QFileInfo(name).suffix().isEmpty())
        name += svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    if (svg)
        saveSvg(name);
    else
        savePng(name);
}

// The stored image is written, rendered first if it is stale, so the file has the picture's device
// pixels and no cursor.
bool GraphWindow::savePng(const QString& fileName) {
    QImageWriter writer(fileName, "png");
    if (writer.write(pictureImage()))
        return true;
    m_message(QStringLiteral("Cannot write %1: %2").arg(fileName, writer.errorString()));
    return false;
}

bool GraphWindow::saveSvg(const QString& fileName) {
    QSvgGenerator generator;
    generator.setFileName(fileName);
    // Size, view box and resolution are those of the widget, so twips and font sizes come out in
    // the file as they do on the screen.
    generator.setSize(m_pic->size());
    generator.setViewBox(QRect(QPoint(0, 0), m_pic->size()));
    generator.setResolution(m_pic->logicalDpiX());
    generator.setTitle(QStringLiteral("Graph"));
    QPainter painter;
    if (!painter.begin(&generator)) {
        m_message(QStringLiteral("Cannot write %1").arg(fileName));
        return false;
    }
    painter.setFont(m_pic->font());
    const double scale = Canvas::pixelsPerTwip(generator);
    Canvas canvas(painter, scale, pictureWidthTwips(), pictureHeightTwips(), m_back, m_fore);
    canvas.clear();
    // The frame and samples are drawn again as vectors instead of placing the stored image in the
    // file.
    paintGraphPicture(canvas, m_frame, m_layout, m_state.samples.SampleValues, sampleCount(), scale,
                      &m_summary);
    painter.end();
    return true;
}

void GraphWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The parts are placed first because computeFrame, called by frameChanged, measures the
    // picture widget.
    layoutParts();
    frameChanged();
}

void GraphWindow::showEvent(QShowEvent* event) {
    m_placer.place();
    QWidget::showEvent(event);
}

void GraphWindow::hideEvent(QHideEvent* event) {
    m_placer.hidden();
    QWidget::hideEvent(event);
}

void GraphWindow::closeEvent(QCloseEvent* event) {
    // The window stays for the main window to show again, where it was.
    event->ignore();
    hide();
}

// show returns at once, so the result is handled in the accepted connection, which reads
// GraphXScale from the state the dialog was given. A rate of 2 makes the zoom 20 twips per sample.
// The first sample stays where it was.
void GraphWindow::setXZoom() {
    auto* dialog = new ScaleDialog(m_state.graph, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLabelText(QStringLiteral("X zoom rate:"));
    dialog->setText(QString::fromStdString(numberText(shownZoomRate(m_state.graph.GraphXZoom))));
    const QRect frame = frameGeometry();
    dialog->move(frame.x() + frame.width() / 2,
                 frame.y() + twipsToPixels(kScaleDialogDrop, Canvas::pixelsPerTwip(*this)));
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::accepted, this, [this] {
        // OK without a valid rate applies the last accepted one again.
        if (m_state.graph.GraphXScale > 0)
            m_state.graph.GraphXZoom = m_state.graph.GraphXScale * 10;
        refresh();
    });
    dialog->show();
}

} // namespace zrm
