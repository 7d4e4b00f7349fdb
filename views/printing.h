#pragma once

#include "meter/meterstate.h"
#include "views/graphframe.h"
#include "views/messagebox.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace zrm {

class GraphWindow;

// Both printouts write with Liberation Sans 10 pt, the metric twin of Arial:
// the list's lines and the graph's labels.
QFont printFont();

// Called every few lines of a list printout with the lines printed so far and
// their total; false cancels the print job.
using PrintProgress = std::function<bool(std::int32_t done, std::int32_t total)>;

enum class PrintOutcome {
    Printed,   // the document was ended and sent
    Nothing,   // nothing to print, no job was started
    Failed,    // the printer (or the PDF file) could not be opened
    Cancelled, // the progress callback stopped the job
};

struct ListPrintResult {
    PrintOutcome outcome = PrintOutcome::Nothing;
    std::int16_t linesPerPage = 0; // from the height of "A" and of the drawing area
    std::int32_t pages = 0;
};

// The list printout: one line per buffered sample (number, value in the
// sample's own unit, time) in print zones, on a printer the caller has set
// up. An empty buffer starts no job.
ListPrintResult printListOn(QPrinter& printer, const MeterState& state,
                            const PrintProgress& progress = {});

// What the graph printout needs of the graph window.
struct ScreenGraph {
    // Size of the window's picture in twips: the printout keeps its proportions.
    std::int32_t pictureHeight = kGraphPictureHeight;
    std::int32_t pictureWidth = kGraphPictureWidth;
    // Draws the frame on the window's picture for the limits of the current
    // unit, which the printout selects first. The printout computes its own
    // frame, so the window's stays as it was.
    std::function<void()> drawFrame;
    // The window's Fit Y choice: the printout scales to the samples it prints.
    bool fitY = false;
};

struct GraphPrintResult {
    PrintOutcome outcome = PrintOutcome::Nothing;
    std::int32_t width = 0, height = 0; // of the printed graph, twips
};

// The graph printout at the width of the drawing area and zoomRate times the
// window's proportions in height (0 or less: a frame of height 0), with the
// printer's margins, and every buffered sample from sample 0 on. Leaves
// LastValue and GraphPrevValue at the last sample, as plotting them one by
// one would.
GraphPrintResult printGraphOn(QPrinter& printer, MeterState& state, double zoomRate,
                              const ScreenGraph& screen);

// The print commands of the File menu, on one printer kept for the session.
// When no printer is installed the printouts go into a PDF file that the user
// names for each printout, and print setup sets up the page of that file.
class Printing : public QObject {
    Q_OBJECT
  public:
    // parent owns the dialogs; graphWindow (may be null) shows the screen graph.
    Printing(MeterState& state, QWidget* parent, GraphWindow* graphWindow);
    ~Printing() override;

    // Print Setup: the printer and its page, or the PDF page.
    void printSetup();
    // Print List.
    void printList();
    // Print Graph: asks for the "Y zoom rate:" first; the printout follows
    // when that dialog is accepted.
    void printGraph();

    QPrinter& printer() { return *m_printer; }

    // Whether the system offers any printer.
    static bool printerInstalled();

    // Where a PDF printout goes when no printer is installed; an empty text
    // prints nothing. A save dialog unless replaced (tests).
    void setFileNameAsker(std::function<QString()> asker);
    // Where the printouts report a printer that could not be opened; a
    // message box unless replaced (tests).
    void setMessageHandler(MessageHandler handler);

  private:
    bool prepareOutput();
    void printGraphNow();
    void reportFailure();
    QString askFileName();

    MeterState& m_state;
    QWidget* m_parent;
    GraphWindow* m_graphWindow;
    std::unique_ptr<QPrinter> m_printer;
    QString m_lastFileName;
    std::function<QString()> m_askFileName;
    MessageHandler m_message;
};

} // namespace zrm
