#pragma once

#include "base/state.h"
#include "views/graphframe.h"

#include <QColor>
#include <QWidget>

#include <optional>
#include <string>

#include <cstdint>
#include <vector>

class QPainter;
class QPushButton;

namespace zrm {

class Canvas;

// Draws a computed frame (nothing for a range error) in the canvas's
// drawing colour; the window and the graph printout share it.
void paintGraphFrame(Canvas& canvas, const GraphFrame& frame);

// Draws the runs of graphPolyline, each as one polyline.
void paintGraphRuns(Canvas& canvas, const std::vector<GraphRun>& runs);

// The whole graph from the state onto a canvas the caller has prepared: the
// frame for the canvas's size (whole twips) and every buffered sample, thinned
// to the device's pixel columns (pixelsPerTwip). onScreen as for
// DrawGraphFrame. Returns the frame, whose range error the caller reports.
GraphFrame paintGraph(Canvas& canvas, State& state, std::int16_t onScreen, double pixelsPerTwip);

// frmGraph: the trend graph of the current log buffer in a fixed-size tool
// window. Every repaint draws the frame and all buffered samples from the
// state, so the calls below change the state or compute, then schedule a
// repaint. Closing the window by its title bar only hides it.
class GraphWindow : public QWidget {
    Q_OBJECT
  public:
    // The main window places the graph right under itself when it is shown.
    GraphWindow(State& state, QWidget* mainWindow);

    void setColors(const QColor& back, const QColor& fore);

    // The on-screen frame for the current limits and unit: computed at once,
    // so a range error is reported now, then repainted.
    void DrawGraphFrame();
    // Clears the picture and draws frame and every buffered sample again.
    void refresh();
    // Sample n has just been buffered (LastValue); the picture shows it at the
    // next repaint. GraphPrevValue becomes LastValue.
    void PlotGraphPoint(int n);
    // Selects the limits of the quantity UnitText names, then DrawGraphFrame.
    void RedrawGraphForUnit();

    // Size of the drawing area pic in whole twips.
    std::int32_t pictureWidthTwips() const;
    std::int32_t pictureHeightTwips() const;
    QWidget* picture() const { return m_pic; }

    // Top left of the window frame: under the main window's frame, at its
    // left, pulled up so that it ends on the screen.
    static QPoint placement(const QRect& mainFrame, const QSize& ownFrame, const QRect& screen);

  signals:
    // "Range error: low -- …" for status bar panel 1.
    void rangeError(const QString& text);
    // A frame was drawn: the limits of the current quantity are usable.
    void rangeValid();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void paintPicture(QPainter& painter);
    // Computes the frame on screen and reports a range error; true when what
    // the frame shows differs from the last one computed.
    bool computeFrame();
    void setXZoom();

    // What a frame shows; a packet that leaves it alone needs no repaint.
    struct FrameKey {
        std::string rangeError, unit;
        std::int32_t low = 0, high = 0, base = 0;
        std::int16_t axisY = 0, leftMargin = 0;
        double yZoom = 0.0;
        bool operator==(const FrameKey&) const = default;
    };

    State& m_state;
    QWidget* m_mainWindow;
    QWidget* m_pic;        // the drawing area
    QPushButton* m_btnSet; // "Set X Zoom"
    QColor m_back = Qt::black;
    QColor m_fore = Qt::yellow;
    bool m_placed = false;
    std::optional<FrameKey> m_lastFrame;
};

} // namespace zrm
