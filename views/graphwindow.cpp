#include "views/graphwindow.h"

#include "base/numbertext.h"
#include "views/canvas.h"
#include "views/scaledialog.h"
#include "views/twiplayout.h"

#include <QCloseEvent>
#include <QFont>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace zrm {

namespace {

constexpr int kClientWidth = 10845;
constexpr int kClientHeight = 2835;
constexpr TwipRect kPic{120, 105, kGraphPictureWidth, kGraphPictureHeight};
constexpr TwipRect kBtnSet{9225, 0, 1065, 225};
constexpr int kScaleDialogDrop = 200; // twips below the graph window's top

// The drawing area; it paints through its owner, which reads the state.
class GraphPicture : public QWidget {
  public:
    GraphPicture(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), m_paint(std::move(paint)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_paint(painter);
    }

  private:
    std::function<void(QPainter&)> m_paint;
};

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void paintGraphFrame(Canvas& canvas, const GraphFrame& frame) {
    for (const auto* lines : {&frame.axes, &frame.ticksBelow, &frame.ticksAbove, &frame.ticksAlong})
        for (const GraphLine& l : *lines)
            canvas.line(l.x1, l.y1, l.x2, l.y2);
    for (const GraphText& label : frame.labels) {
        canvas.moveTo(label.x, label.y);
        canvas.print(qText(label.text), true);
    }
}

void paintGraphRuns(Canvas& canvas, const std::vector<GraphRun>& runs) {
    std::vector<QPointF> points;
    for (const GraphRun& run : runs) {
        points.clear();
        points.reserve(run.size());
        for (const GraphPoint& p : run)
            points.emplace_back(p.x, p.y);
        canvas.polyline(points);
    }
}

GraphFrame paintGraph(Canvas& canvas, State& state, std::int16_t onScreen, double pixelsPerTwip) {
    const auto height = static_cast<std::int32_t>(std::lround(canvas.height()));
    const auto width = static_cast<std::int32_t>(std::lround(canvas.width()));
    GraphFrame frame =
        DrawGraphFrame(state.settings, state.reading, state.graph, height, width, onScreen);
    paintGraphFrame(canvas, frame);
    const std::int32_t count = std::min(state.settings.BufferSize, state.samples.FileRecordCount);
    Graph& graph = state.graph;
    paintGraphRuns(canvas, graphPolyline(graph, state.samples.SampleValues, count, graph.GraphXZoom,
                                         graph.GraphYZoom, width, pixelsPerTwip));
    return frame;
}

GraphWindow::GraphWindow(State& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), m_state(state), m_mainWindow(mainWindow),
      m_pic(new GraphPicture(this, [this](QPainter& painter) { paintPicture(painter); })),
      m_btnSet(new QPushButton(QStringLiteral("Set X Zoom"), m_pic)) {
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QStringLiteral("Graph"));
    setFont(smallSansFont());

    m_pic->setObjectName(QStringLiteral("pic"));
    m_btnSet->setObjectName(QStringLiteral("btnSet"));
    const double scale = Canvas::pixelsPerTwip(*this);
    placeTwips(m_pic, kPic);
    placeTwips(m_btnSet, kBtnSet);
    setFixedSize(twipsToPixels(kClientWidth, scale), twipsToPixels(kClientHeight, scale));
    connect(m_btnSet, &QPushButton::clicked, this, &GraphWindow::setXZoom);
}

void GraphWindow::setColors(const QColor& back, const QColor& fore) {
    m_back = back;
    m_fore = fore;
    m_pic->update();
}

std::int32_t GraphWindow::pictureWidthTwips() const {
    return static_cast<std::int32_t>(std::lround(m_pic->width() / Canvas::pixelsPerTwip(*m_pic)));
}

std::int32_t GraphWindow::pictureHeightTwips() const {
    return static_cast<std::int32_t>(std::lround(m_pic->height() / Canvas::pixelsPerTwip(*m_pic)));
}

bool GraphWindow::computeFrame() {
    const GraphFrame frame = zrm::DrawGraphFrame(m_state.settings, m_state.reading, m_state.graph,
                                                 pictureHeightTwips(), pictureWidthTwips(), 1);
    if (!frame.rangeError.empty())
        emit rangeError(qText(frame.rangeError));
    else
        emit rangeValid();
    const Graph& g = m_state.graph;
    const CurrentReading& r = m_state.reading;
    const FrameKey key{frame.rangeError, r.UnitText,   r.ActiveLimitLow,  r.ActiveLimitHigh,
                       g.GraphBaseValue, g.GraphAxisY, g.GraphLeftMargin, g.GraphYZoom};
    const bool changed = key != m_lastFrame;
    m_lastFrame = key;
    return changed;
}

void GraphWindow::DrawGraphFrame() {
    // Every packet asks for the frame; the picture repaints only when it changed.
    if (computeFrame())
        m_pic->update();
}

void GraphWindow::refresh() {
    computeFrame();
    m_pic->update();
}

void GraphWindow::PlotGraphPoint(int /*n*/) {
    m_state.graph.GraphPrevValue = m_state.reading.LastValue;
    m_pic->update();
}

void GraphWindow::RedrawGraphForUnit() {
    selectLimitsForUnit(m_state.settings, m_state.reading);
    DrawGraphFrame();
}

void GraphWindow::paintPicture(QPainter& painter) {
    painter.setFont(m_pic->font());
    const double scale = Canvas::pixelsPerTwip(*m_pic);
    Canvas canvas(painter, scale, pictureWidthTwips(), pictureHeightTwips(), m_back, m_fore);
    canvas.clear();
    paintGraph(canvas, m_state, 1, scale);
}

QPoint GraphWindow::placement(const QRect& mainFrame, const QSize& ownFrame, const QRect& screen) {
    int top = mainFrame.y() + mainFrame.height();
    const int screenBottom = screen.y() + screen.height();
    if (top + ownFrame.height() > screenBottom)
        top = screenBottom - ownFrame.height();
    return {mainFrame.x(), top};
}

void GraphWindow::showEvent(QShowEvent* event) {
    if (!m_placed && m_mainWindow) {
        const QScreen* screen = m_mainWindow->screen();
        if (screen)
            move(placement(m_mainWindow->frameGeometry(), frameGeometry().size(),
                           screen->availableGeometry()));
        m_placed = true;
    }
    QWidget::showEvent(event);
}

void GraphWindow::closeEvent(QCloseEvent* event) {
    // The window stays for the main window to show again; like a fresh window
    // it then opens under the main window.
    event->ignore();
    hide();
    m_placed = false;
}

void GraphWindow::setXZoom() {
    auto* dialog = new ScaleDialog(m_state.graph, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLabelText(QStringLiteral("X zoom rate:"));
    dialog->setText(qText(numberText(m_state.graph.GraphXZoom / 10)));
    const QRect frame = frameGeometry();
    dialog->move(frame.x() + frame.width() / 2,
                 frame.y() + twipsToPixels(kScaleDialogDrop, Canvas::pixelsPerTwip(*this)));
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, this, [this] {
        // Whatever closed the dialog, the last accepted rate applies again.
        if (m_state.graph.GraphXScale > 0)
            m_state.graph.GraphXZoom = m_state.graph.GraphXScale * 10;
        refresh();
    });
    dialog->show();
}

} // namespace zrm
