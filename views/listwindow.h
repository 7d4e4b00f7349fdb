#pragma once

#include "views/listgrid.h"
#include "views/toolplacement.h"

#include <QColor>
#include <QWidget>

#include <string_view>

namespace zrm {

// frmList: the grid of recorded samples, one row per sample with its number,
// value and time, under a fixed heading row. A fixed-size tool window that the
// main window shows and hides; closing it by its title bar only hides it, so
// its rows are kept.
class ListWindow : public QWidget {
    Q_OBJECT
  public:
    // The list opens beside the main window, to its right where there is room.
    // The grid is paced by clock, which must outlive the window.
    explicit ListWindow(QWidget* mainWindow, PaceClock& clock = PaceClock::system());
    ~ListWindow() override;

    // Grid rows count the heading as row 0, as the recorder and the reader
    // see the grid: clearRows leaves 1 row, the fresh window has 2.
    void clearRows();
    // One row below the last from "number\tvalue\ttime"; cells beyond the
    // third are dropped, missing ones stay empty. The grid shows it within a
    // fifth of a second, or at the next showing.
    void addRow(const QString& tabSeparatedText);
    // The same from UTF-8 text, as the recorder and the reader make it.
    void addRowUtf8(std::string_view tabSeparatedText);
    int rowCount() const;
    // Row 0 is the heading ("Index", "Data", "Time"); columns 0 to 2. Empty
    // outside the grid.
    QString cellText(int row, int column) const;

    struct GridColors {
        QColor back, backOutside, backFixed, backSelected, text, textFixed, textSelected, lines,
            linesFixed;
    };
    void setGridColors(const GridColors& colors);

    ListGrid* grid() const { return m_grd; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    ListRows m_rows;
    ListGrid* m_grd;
    ToolWindowPlacer m_placer;
};

} // namespace zrm
