/*
 * Keeps the list's rows in m_rows and shows them through a grid built on those rows: each change
 * goes into the rows first and is then reported to the grid. Sizes are laid down in twips and
 * turned into pixels once, in the constructor. Callers count the heading as row 0 while m_rows
 * starts at the first row below it, so rowCount and cellText shift by one.
 */
#include "views/listwindow.h"

#include "views/canvas.h"
#include "views/twiplayout.h"

#include <QCloseEvent>
#include <QFont>

#include <string>
#include <string_view>

namespace zrm {

namespace {

// Twips, 1440 to the inch. At 96 dots an inch a pixel is 15 twips, which makes the window 289 by
// 597 pixels and a row 16 pixels high.
constexpr int kClientWidth = 4335;
constexpr int kClientHeight = 8955;
constexpr TwipRect kGrd{120, 90, 4140, 8760};
constexpr int kColumnWidths[3] = {550, 1700, 1400};
constexpr int kRowHeight = 240;
constexpr int kColumns = 3;

const char* const kHeadings[kColumns] = {"Index", "Data", "Time"};

} // namespace

ListWindow::ListWindow(QWidget* mainWindow, PaceClock& clock)
    : QWidget(mainWindow, Qt::Tool), m_grd(new ListGrid(m_rows, this, clock)),
      m_placer(
          this, mainWindow,
          {PlacementSide::Right, PlacementSide::Below, PlacementSide::Left, PlacementSide::Above}) {
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(QStringLiteral("List"));
    m_grd->setObjectName(QStringLiteral("grd"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    m_grd->setFont(font);

    const double scale = Canvas::pixelsPerTwip(*this);
    placeTwips(m_grd, kGrd);
    setFixedSize(twipsToPixels(kClientWidth, scale), twipsToPixels(kClientHeight, scale));

    m_grd->setRowHeight(twipsToPixels(kRowHeight, scale));
    for (int column = 0; column < kColumns; ++column)
        m_grd->setColumnWidth(column, twipsToPixels(kColumnWidths[column], scale));
    m_grd->setHeadings({QString::fromLatin1(kHeadings[0]), QString::fromLatin1(kHeadings[1]),
                        QString::fromLatin1(kHeadings[2])});

    // The blank row makes rowCount give 1 + 1 = 2 at the start. It stays above the rows added
    // later until clearRows drops it.
    m_rows.append({});
    m_grd->showNewRows();
    m_grd->setCurrentCell(0, 0);
}

ListWindow::~ListWindow() = default;

void ListWindow::clearRows() {
    m_rows.clear();
    m_grd->rowsCleared();
}

void ListWindow::addRow(const QString& tabSeparatedText) {
    const std::string utf8 = tabSeparatedText.toStdString();
    addRowUtf8(utf8);
}

void ListWindow::addRowUtf8(std::string_view tabSeparatedText) {
    m_rows.append(tabSeparatedText);
    m_grd->rowsAdded();
}

int ListWindow::rowCount() const {
    return 1 + m_rows.count();
}

QString ListWindow::cellText(int row, int column) const {
    if (row == 0)
        return column >= 0 && column < kColumns ? QString::fromLatin1(kHeadings[column])
                                                : QString();
    if (column >= kColumns)
        return {};
    // Row 3 for the caller is row 2 in m_rows. The size is passed on because a view need not end
    // in a zero.
    const std::string_view text = m_rows.cell(row - 1, column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ListWindow::setGridColors(const GridColors& c) {
    m_grd->setColors({c.back, c.backOutside, c.backFixed, c.backSelected, c.text, c.textFixed,
                      c.textSelected, c.lines, c.linesFixed});
}

void ListWindow::showEvent(QShowEvent* event) {
    m_placer.place();
    QWidget::showEvent(event);
}

void ListWindow::hideEvent(QHideEvent* event) {
    m_placer.hidden();
    QWidget::hideEvent(event);
}

// Ignoring the event stops Qt from closing the window; hide() then leads to hideEvent, so the
// placer is told as for any other hiding.
void ListWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

} // namespace zrm
