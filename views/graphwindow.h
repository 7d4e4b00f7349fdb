#pragma once

#include "meter/meterstate.h"
#include "views/graphframe.h"
#include "views/messagebox.h"
#include "views/pacer.h"
#include "views/samplesummary.h"
#include "views/textcache.h"
#include "views/toolplacement.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;

namespace zrm {

class Canvas;

// Draws a computed frame (nothing for a range error) in the canvas's
// drawing colour; the window and the graph printout share it.
void paintGraphFrame(Canvas& canvas, const GraphFrame& frame);

// Draws the runs of graphPolyline, each as one polyline.
void paintGraphRuns(Canvas& canvas, const std::vector<GraphRun>& runs);

// Frame and samples 1..count as the layout places them, samples cut off left
// of the vertical axis; pixel columns from the summary where samples are
// denser than device pixels (pixelsPerTwip).
void paintGraphPicture(Canvas& canvas, const GraphFrame& frame, const GraphLayout& layout,
                       std::span<const double> values, std::int32_t count, double pixelsPerTwip,
                       const SampleSummary* summary);

// The Fit Y range for samples first..last of the summary: round ends around
// them; the limits when none of them is plottable and the limits leave a
// range, else -1 to 1, so Fit Y never shows a range error.
ValueRange fitYRange(const SampleSummary& summary, std::span<const double> values,
                     std::int64_t first, std::int64_t last, std::int32_t limitLow,
                     std::int32_t limitHigh);

// What the status bar adds to a range error.
inline constexpr const char* kRangeErrorHint =
    " \u2014 Fit Y in the graph, or set limits in Option \u203a Configure";

// frmGraph: the trend graph of the current log buffer in a resizable tool
// window. The picture is kept in an image: a recorded sample adds its segment
// there, and only a new frame (a new size, zoom, pan, limits or buffer)
// draws it whole again. The mouse wheel zooms the x axis about the pointer,
// dragging pans, Fit (key F) shows the whole recording, Fit Y scales the y
// axis to the samples shown; a readout follows the pointer, and the context
// menu saves the picture as PNG or SVG. Closing the window by its title bar
// only hides it.
class GraphWindow : public QWidget {
    Q_OBJECT
  public:
    // The main window gets the graph beside or under itself when it is shown.
    // Repaints are paced by clock, which must outlive the window.
    GraphWindow(MeterState& state, QWidget* mainWindow, PaceClock& clock = PaceClock::system());

    void setColors(const QColor& back, const QColor& fore);

    // The on-screen frame for the current limits and unit: computed at once,
    // so a range error is reported now, then repainted when it changed.
    void DrawGraphFrame();
    // The buffer was replaced or changed in place: draws it all again.
    void refresh();
    // The same for a new scale the readings brought, with the samples held
    // unchanged; the picture repaints at most five times a second.
    void showNewScale();
    // Sample n has just been buffered (LastValue): its segment is added to
    // the picture. GraphPrevValue becomes LastValue.
    void PlotGraphPoint(int n);
    // Selects the limits of the quantity UnitText names, then DrawGraphFrame.
    void RedrawGraphForUnit();

    // Fit: the whole recording across the picture.
    void fitAll();
    // Fit Y: the y axis from the samples shown instead of the limits.
    void setFitY(bool on);
    bool fitY() const { return m_fitY; }
    // Wheel zoom about a point of the picture (twips); factor > 1 zooms in.
    void zoomAt(double xTwips, double factor);
    // Drag: the content moves right by dxTwips.
    void panBy(double dxTwips);
    // The readout for the pointer at xTwips in the picture; empty when it
    // points at no sample.
    void pointAt(std::optional<double> xTwips);
    QString readoutText() const;

    // The picture as it is shown, without the cursor.
    QImage pictureImage();
    // Writes the picture as PNG or SVG; false after a message naming the file.
    bool savePng(const QString& fileName);
    bool saveSvg(const QString& fileName);

    // Size of the drawing area pic in whole twips.
    std::int32_t pictureWidthTwips() const;
    std::int32_t pictureHeightTwips() const;
    QSize pictureTwips() const;
    QWidget* picture() const { return m_pic; }
    const GraphLayout& layout() const { return m_layout; }
    const SampleSummary& summary() const { return m_summary; }

    // Where the context menu's save commands ask for a file name; a save
    // dialog unless replaced (tests). An empty name saves nothing.
    void setFileNameAsker(std::function<QString(const QString& filter)> asker);
    void setMessageHandler(MessageHandler handler);

  signals:
    // "Range error: low -- …" and the hint for status bar panel 1.
    void rangeError(const QString& text);
    // A frame was drawn: the limits of the current quantity are usable.
    void rangeValid();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void layoutParts();
    // Starts the picture again from the buffer, to be repainted whole.
    void restart();
    // Computes the on-screen frame and reports a range error; true when the
    // layout or the frame changed, which invalidates the picture.
    bool computeFrame();
    void frameChanged();
    void renderPicture();
    void paintPicture(QPainter& painter, const QRegion& region);
    void repaintPicture();
    void repaintChanged();
    void showContextMenu(const QPoint& globalPos);
    void saveAs(const QString& filter, bool svg);
    void setXZoom();
    std::int32_t sampleCount() const;

    MeterState& m_state;
    QWidget* m_pic;        // the drawing area
    QPushButton* m_btnSet; // "Set X Zoom"
    QPushButton* m_btnFit;
    QPushButton* m_btnFitY;
    QLabel* m_readout;
    QColor m_back = Qt::black;
    QColor m_fore = Qt::yellow;
    ToolWindowPlacer m_placer;

    double m_firstSample = 0.0;
    bool m_fitY = false;
    GraphLayout m_layout;
    GraphFrame m_frame;
    // What the frame was last computed from: every packet asks for the frame,
    // and it is computed again only when one of these changed.
    struct FrameInputs {
        std::optional<ValueRange> fitRange;
        std::int32_t activeLow = 0, activeHigh = 0;
        std::string unitText;
        std::optional<LimitPair> limits;
        std::int32_t width = 0, height = 0;
        double xZoom = 0, firstSample = 0;
        bool operator==(const FrameInputs&) const = default;
    };
    std::optional<FrameInputs> m_frameInputs;
    mutable std::optional<double> m_pictureScale; // pixels per twip, see pictureTwips
    // The frame's range error as panel 1 shows it, made again only when the
    // error changes: every packet sends it.
    std::string m_rangeError;
    QString m_rangeErrorText;
    SampleSummary m_summary;
    QImage m_cache;
    bool m_cacheValid = false;
    // Whether the screen shows the picture as it stands (but for new
    // segments on their way), and the pointer's cursor over it: a picture
    // drawn anew is repainted where it differs only from one on the screen.
    bool m_cacheOnScreen = false;
    bool m_cursorOnScreen = false;
    // The axes' numbers, laid out once across redraws of the picture.
    TextCache m_labels;
    // New segments drawn into the picture and not yet shown: they show at
    // most 25 times a second, however fast the meter sends.
    QRect m_newSegments;
    Pacer m_segments;
    void showNewSegments();
    // A new frame from the readings (a new unit, a range that Fit Y widens)
    // draws the picture anew at most five times a second and repaints where
    // it changed; what the user does repaints it whole at once.
    Pacer m_repaint;
    void repaintSoon();
    std::optional<std::int64_t> m_cursorSample;
    std::optional<QPointF> m_dragStart; // twips
    double m_dragFirstSample = 0.0;

    std::function<QString(const QString&)> m_askFileName;
    MessageHandler m_message;
};

} // namespace zrm
