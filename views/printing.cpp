/*
 * Prints the list and the graph, each through a free function that paints on a given printer and
 * returns the outcome, while Printing supplies the printer, the dialogs and the error messages.
 * Without an installed printer the output is a PDF file, whose name prepareOutput obtains before
 * painting starts. Positions are in twips, scaled to the printer by a Canvas. Printing a graph
 * also writes to the shared meter state, as plotting it on the screen would.
 */
#include "views/printing.h"

#include "views/canvas.h"
#include "views/graphview.h"
#include "views/graphwindow.h"
#include "views/messagebox.h"
#include "views/printlayout.h"
#include "views/samplesummary.h"
#include "views/scaledialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zrm {

namespace {

// Lines between two progress reports: often enough for a smooth bar, rare
// enough to cost nothing.
constexpr std::int32_t kProgressStep = 200;

// Progress shows only for a printout that lasts longer than this.
constexpr int kProgressDelayMs = 500;

// The left margin of every printed graph frame.
constexpr double kPrintLeftMargin = 500;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// The drawing area of the printer in twips.
double areaWidth(const QPrinter& printer, double scale) {
    // At 1200 dots an inch a pixel is 1.2 twips, so 9000 pixels make 10800 twips.
    return printer.width() / scale;
}

double areaHeight(const QPrinter& printer, double scale) {
    return printer.height() / scale;
}

} // namespace

QFont printFont() {
    return QFont(QStringLiteral("Liberation Sans"), 10);
}

ListPrintResult printListOn(QPrinter& printer, const MeterState& state,
                            const PrintProgress& progress) {
    ListPrintResult result;
    // Checked before the painter begins, because beginning already starts a document on the
    // printer.
    const std::int32_t count = listPrintCount(state.samples);
    if (count == 0)
        return result;

    QPainter painter;
    if (!painter.begin(&printer)) {
        result.outcome = PrintOutcome::Failed;
        return result;
    }
    // The font goes in first: the zone width below is measured from the painter's font.
    painter.setFont(printFont());
    const double scale = Canvas::pixelsPerTwip(printer);
    Canvas canvas(painter, scale, areaWidth(printer, scale), areaHeight(printer, scale), Qt::white,
                  Qt::black);
    const double lineHeight = canvas.textHeight(QStringLiteral("A"));
    // The metrics are taken for the printer, whose pixels are not the screen's. They come in
    // device pixels, and dividing by scale turns them into twips.
    const double zoneWidth =
        kPrintZoneChars * QFontMetricsF(painter.font(), &printer).averageCharWidth() / scale;
    result.linesPerPage = listLinesPerPage(canvas.height(), lineHeight);

    ListPager pager(result.linesPerPage);
    for (std::int32_t i = 1; i <= count; ++i) {
        // The pager moves on before row() is read, and the new page starts before any of the
        // line's fields are printed.
        if (pager.nextLine())
            printer.newPage();
        const double y = lineHeight * pager.row();
        const ListPrintFields fields = listPrintFields(state.samples, i);
        canvas.moveTo(kListLineLeft, y);
        canvas.print(qText(fields.number), false);
        // Each zone is found from where the previous field ended, not from a fixed column, so a
        // long field cannot be printed over.
        canvas.moveTo(nextPrintZone(canvas.currentX(), zoneWidth), y);
        canvas.print(qText(fields.value), false);
        canvas.moveTo(nextPrintZone(canvas.currentX(), zoneWidth), y);
        canvas.print(qText(fields.time), true);

        // 450 lines report at 200, 400 and 450. A false answer cancels, even at the last line.
        if (progress && (i % kProgressStep == 0 || i == count) && !progress(i, count)) {
            // abort comes before end, which would otherwise finish the document and let it be
            // printed.
            printer.abort();
            painter.end();
            result.outcome = PrintOutcome::Cancelled;
            // page() counts from 0: stopping on page 2 means 3 pages.
            result.pages = pager.page() + 1;
            return result;
        }
    }
    painter.end();
    result.outcome = PrintOutcome::Printed;
    result.pages = pager.page() + 1;
    return result;
}

GraphPrintResult printGraphOn(QPrinter& printer, MeterState& state, double zoomRate,
                              const ScreenGraph& screen) {
    GraphPrintResult result;
    const double scale = Canvas::pixelsPerTwip(printer);
    result.width = static_cast<std::int32_t>(std::nearbyint(areaWidth(printer, scale)));
    result.height =
        graphPrintHeight(result.width, zoomRate, screen.pictureHeight, screen.pictureWidth);

    // Done before the range and the printed frame read state.reading. It also comes before the
    // painter begins, so a printer that fails to start still leaves the limits and the screen's
    // frame renewed.
    selectLimitsForUnit(state.context.settings, state.reading);
    if (screen.drawFrame)
        screen.drawFrame();

    QPainter painter;
    if (!painter.begin(&printer)) {
        result.outcome = PrintOutcome::Failed;
        return result;
    }
    painter.setFont(printFont());
    Canvas canvas(painter, scale, result.width, result.height, Qt::white, Qt::black);

    const Samples& samples = state.samples;
    const std::span<const double> values = samples.SampleValues;
    // Samples are counted from index 1, so the vector holds one fewer than its size. With a buffer
    // of 1000, 300 records and 1001 values the count is 300; an empty vector gives -1, raised to
    // 0. The size is made signed first, or 0 - 1 would wrap round.
    const auto count = static_cast<std::int32_t>(std::max<std::int64_t>(
        0, std::min<std::int64_t>({state.context.settings.BufferSize, samples.FileRecordCount,
                                   static_cast<std::int64_t>(values.size()) - 1})));
    SampleSummary summary;
    summary.update(values, count);
    GraphLayout layout;
    layout.GraphXZoom = state.graph.GraphXZoom;
    layout.GraphYZoom = state.graph.GraphYZoom;
    std::optional<ValueRange> range;
    // The range comes from the samples that fit the printed width, which need not be those on the
    // screen. Without fitY it stays empty and the frame gets no fitted range.
    if (screen.fitY) {
        const SampleSpan shown =
            visibleSamples({layout.GraphXZoom, 0.0}, kPrintLeftMargin, result.width, count);
        range = fitYRange(summary, values, shown.first, shown.last, state.reading.ActiveLimitLow,
                          state.reading.ActiveLimitHigh);
    }
    // Height goes before width here, the other way round from the Canvas above.
    const GraphFrame frame = DrawGraphFrame(state.context.settings, state.reading, layout,
                                            result.height, result.width, 0, range);
    paintGraphPicture(canvas, frame, layout, values, count, scale, &summary);
    // The plotting takes each sample through LastValue; the last one stays.
    const double last = count > 0 ? values[static_cast<std::size_t>(count)] : 0.0;
    // Without samples the previous value becomes 0, while LastValue keeps the reading it had.
    state.graph.GraphPrevValue = last;
    if (count > 0)
        state.reading.LastValue = last;
    painter.end();
    result.outcome = PrintOutcome::Printed;
    return result;
}

Printing::Printing(MeterState& state, QWidget* parent, GraphWindow* graphWindow)
    : QObject(parent), m_state(state), m_parent(parent), m_graphWindow(graphWindow),

      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_message(messageBoxHandler(parent)) {}

Printing::~Printing() = default;

bool Printing::printerInstalled() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

void Printing::setFileNameAsker(std::function<QString()> asker) {
    m_askFileName = std::move(asker);
}

void Printing::setMessageHandler(MessageHandler handler) {
    m_message = std::move(handler);
}

void Printing::printSetup() {
    // exec rather than open: the page setup dialog hands its choices to the
    // printer only from exec.
    if (printerInstalled()) {
        QPrintDialog dialog(m_printer.get(), m_parent);
        // The printouts have no page ranges or selections to offer.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile |
                          QAbstractPrintDialog::PrintShowPageSize);
        dialog.exec();
        return;
    }
    // The page setup chosen here stays in m_printer, the same object that later printouts use.
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    QPageSetupDialog dialog(m_printer.get(), m_parent);
    dialog.exec();
}

QString Printing::askFileName() {
    if (m_askFileName)
        return m_askFileName();
    const QString start = m_lastFileName.isEmpty() ? QDir::homePath() : m_lastFileName;
    return QFileDialog::getSaveFileName(m_parent, QString(), start,
                                        QStringLiteral("PDF files (*.pdf)"));
}

// False means the user gave no file name; callers then stop without a message.
bool Printing::prepareOutput() {
    if (printerInstalled())
        return true;
    QString name = askFileName();
    if (name.isEmpty())
        return false;
    // "volts" becomes "volts.pdf"; a name that already has a suffix is left as it is.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pdf");
    m_lastFileName = name;
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(name);
    return true;
}

void Printing::reportFailure() {
    // The wording follows the printer's own output format, so it names whichever target was really
    // in use, file or device.
    const QString text = m_printer->outputFormat() == QPrinter::PdfFormat
                             ? QStringLiteral("Cannot write ") + m_printer->outputFileName()
                             : QStringLiteral("Cannot print on ") + m_printer->printerName();
    m_message(text);
}

void Printing::printList() {
    // An empty buffer ends an empty document: nothing goes to the printer.
    const std::int32_t count = listPrintCount(m_state.samples);
    // The count is tested first, so nobody is asked for a file name when there is nothing to
    // print.
    if (count == 0 || !prepareOutput())
        return;

    // A long printout shows how far it got and can be cancelled.
    QProgressDialog progress(m_parent);
    // Being modal keeps the user out of the other windows meanwhile, and makes setValue process
    // events, without which a click on Cancel would go unseen during the loop.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(kProgressDelayMs);
    // An automatic reset at the maximum would clear a cancel before wasCanceled is asked.
    progress.setAutoReset(false);
    progress.setRange(0, count);
    const ListPrintResult result =
        printListOn(*m_printer, m_state, [&progress](std::int32_t done, std::int32_t) {
            progress.setValue(done);
            return !progress.wasCanceled();
        });
    // A cancelled printout needs no message: the user asked for it.
    if (result.outcome == PrintOutcome::Failed)
        reportFailure();
}

void Printing::printGraph() {
    // show() returns at once, so the dialog lives on the heap and deletes itself on closing;
    // printing starts later, from its accepted signal.
    auto* dialog = new ScaleDialog(m_state.graph, m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLabelText(QStringLiteral("Y zoom rate:"));
    dialog->setText(QStringLiteral("1"));
    dialog->setWindowModality(Qt::ApplicationModal);
    // OK prints with the last accepted zoom rate; Cancel prints nothing.
    connect(dialog, &QDialog::accepted, this, &Printing::printGraphNow);
    dialog->show();
}

void Printing::printGraphNow() {
    if (!prepareOutput())
        return;
    // Without a graph window the defaults stand, and printGraphOn skips the empty drawFrame.
    ScreenGraph screen;
    if (m_graphWindow) {
        screen.pictureHeight = m_graphWindow->pictureHeightTwips();
        screen.pictureWidth = m_graphWindow->pictureWidthTwips();
        screen.drawFrame = [window = m_graphWindow] { window->DrawGraphFrame(); };
        screen.fitY = m_graphWindow->fitY();
    }
    // The zoom rate is read from GraphXScale in the graph state that the dialog was given.
    const GraphPrintResult result =
        printGraphOn(*m_printer, m_state, m_state.graph.GraphXScale, screen);
    if (result.outcome == PrintOutcome::Failed)
        reportFailure();
}

} // namespace zrm
