#pragma once

#include "views/celltext.h"
#include "views/pacer.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zrm {

// The rows of the list as UTF-8 text in blocks of two megabytes, with the start
// of each row: a million samples take a few tens of megabytes, and adding a
// row is a plain append whatever the number of rows held (a full block is
// never copied, a new one is started).
class ListRows {
  public:
    void clear();
    void append(std::string_view tabSeparatedText);
    int count() const { return static_cast<int>(m_starts.size()); }
    // Cell text of row (from 0) and column (0 to 2); empty outside the rows
    // or past the row's last tab.
    std::string_view cell(int row, int column) const;

  private:
    static constexpr std::size_t kBlockBytes = 2 << 20;
    struct FreeBlock {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    std::vector<std::unique_ptr<char[], FreeBlock>> m_blocks;
    std::vector<std::size_t> m_blockUsed;
    // Block number times kBlockBytes plus the offset in the block.
    std::vector<std::size_t> m_starts;
};

// The grid grd: a fixed heading row over three columns of text cells, drawn
// straight from the rows. It paints only the rows in view, so its cost does
// not grow with the rows held; it hears of new rows at most a few times a
// second and not while hidden, and then follows the newest row when it was
// scrolled to the bottom. A click selects a cell, a drag or Shift a block of
// cells; the arrow, page, Home and End keys move the current cell.
class ListGrid : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr int kColumns = 3;

    // New rows and the scroll bar's repaints are paced by clock, which must
    // outlive the grid.
    ListGrid(const ListRows& rows, QWidget* parent = nullptr,
             PaceClock& clock = PaceClock::system());

    void setColumnWidth(int column, int pixels);
    int columnWidth(int column) const;
    void setRowHeight(int pixels);
    int rowHeight() const { return m_rowHeight; }
    // Heading texts, centred.
    void setHeadings(const std::array<QString, kColumns>& headings);
    // Cell alignment per column.
    Qt::Alignment alignment(int column) const;

    struct Colors {
        QColor back, backOutside, backFixed, backSelected, text, textFixed, textSelected, lines,
            linesFixed;
    };
    void setColors(const Colors& colors);

    // The rows were emptied: the view forgets them at once.
    void rowsCleared();
    // Rows were appended: the view takes them on within a fifth of a second.
    void rowsAdded();
    // Rows the view has taken on; the rows held may be more.
    int shownRows() const { return m_shownRows; }
    // The first row in view, from 0.
    int topRow() const;
    // Column (x) and row (y) of the current cell, -1 when none.
    QPoint currentCell() const { return m_current; }
    // Makes a cell current without selecting it.
    void setCurrentCell(int row, int column);

    // Takes on the rows held now (the window does this when it shows).
    void showNewRows();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int visibleRows() const;
    void updateScrollRange();
    // Row and column under a viewport point, clamped to the cells.
    QPoint cellAt(const QPoint& position) const;
    void moveCurrent(int row, int column, bool extend);
    void takeNewRows();
    bool selected(int row, int column) const;
    int columnLeft(int column) const;
    const std::vector<CellText>& shapedRow(int row);

    const ListRows& m_rows;
    std::array<int, kColumns> m_widths{80, 80, 80};
    std::array<QString, kColumns> m_headings;
    int m_rowHeight = 16;
    Colors m_colors;
    int m_shownRows = 0;
    QPoint m_current{-1, -1};
    QPoint m_anchor{-1, -1};
    // New rows reach the view at most twice a second.
    Pacer m_newRows;
    // The shaped cell texts of the rows in view, by row. A row never changes
    // once held, so following the newest row shapes only the rows that came
    // in; the others are drawn from here.
    std::map<int, std::vector<CellText>> m_shaped;
    PlainShaper m_shaper;
};

} // namespace zrm
