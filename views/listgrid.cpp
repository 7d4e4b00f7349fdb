#include "views/listgrid.h"

#include "base/hugepages.h"
#include "views/listscrollbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace zrm {

namespace {

// New rows reach the view at most this often; rows due sooner wait for the
// grace beyond, for the next reading's pass to take them along.
constexpr std::chrono::milliseconds kShowRowsEvery{500};
constexpr std::chrono::milliseconds kShowRowsGrace{150};
constexpr int kTextPadding = 3;

constexpr Qt::Alignment kAlignments[ListGrid::kColumns] = {
    Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter};

} // namespace

void ListRows::clear() {
    m_blocks.clear();
    m_blockUsed.clear();
    m_starts.clear();
}

void ListRows::append(std::string_view tabSeparatedText) {
    // No row of the program comes near a block; a longer one is cut.
    const std::string_view text = tabSeparatedText.substr(0, kBlockBytes);
    if (m_blocks.empty() || kBlockBytes - m_blockUsed.back() < text.size()) {
        // A block is one huge page where the system allows it.
        auto* bytes = static_cast<char*>(std::aligned_alloc(kBlockBytes, kBlockBytes));
        if (!bytes)
            throw std::bad_alloc();
        adviseHugePages(bytes, kBlockBytes);
        m_blocks.emplace_back(bytes);
        m_blockUsed.push_back(0);
    }
    std::size_t& used = m_blockUsed.back();
    text.copy(m_blocks.back().get() + used, text.size());
    m_starts.push_back((m_blocks.size() - 1) * kBlockBytes + used);
    used += text.size();
}

std::string_view ListRows::cell(int row, int column) const {
    if (row < 0 || row >= count() || column < 0)
        return {};
    const auto r = static_cast<std::size_t>(row);
    const std::size_t block = m_starts[r] / kBlockBytes;
    const std::size_t begin = m_starts[r] % kBlockBytes;
    const bool nextInBlock = r + 1 < m_starts.size() && m_starts[r + 1] / kBlockBytes == block;
    const std::size_t end = nextInBlock ? m_starts[r + 1] % kBlockBytes : m_blockUsed[block];
    std::string_view text(m_blocks[block].get() + begin, end - begin);
    for (int i = 0; i < column; ++i) {
        const auto tab = text.find('\t');
        if (tab == std::string_view::npos)
            return {};
        text.remove_prefix(tab + 1);
    }
    return text.substr(0, text.find('\t'));
}

ListGrid::ListGrid(const ListRows& rows, QWidget* parent, PaceClock& clock)
    : QAbstractScrollArea(parent), m_rows(rows),
      m_newRows(
          clock, kShowRowsEvery, [this] { takeNewRows(); }, kShowRowsGrace) {
    // The grid paints every pixel it repaints: the viewport's own background
    // under a new row would be filled twice.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBar(new ListScrollBar(Qt::Vertical, nullptr, clock));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(1);
}

void ListGrid::setColumnWidth(int column, int pixels) {
    if (column >= 0 && column < kColumns)
        m_widths[static_cast<std::size_t>(column)] = pixels;
    viewport()->update();
}

int ListGrid::columnWidth(int column) const {
    return column >= 0 && column < kColumns ? m_widths[static_cast<std::size_t>(column)] : 0;
}

int ListGrid::columnLeft(int column) const {
    int left = 0;
    for (int i = 0; i < column; ++i)
        left += m_widths[static_cast<std::size_t>(i)];
    return left;
}

void ListGrid::setRowHeight(int pixels) {
    m_rowHeight = std::max(1, pixels);
    updateScrollRange();
    viewport()->update();
}

void ListGrid::setHeadings(const std::array<QString, kColumns>& headings) {
    m_headings = headings;
    viewport()->update();
}

Qt::Alignment ListGrid::alignment(int column) const {
    return column >= 0 && column < kColumns ? kAlignments[column] : Qt::Alignment{};
}

void ListGrid::setColors(const Colors& colors) {
    m_colors = colors;
    viewport()->update();
}

int ListGrid::visibleRows() const {
    // The heading takes the first row of the viewport.
    return std::max(1, viewport()->height() / m_rowHeight - 1);
}

int ListGrid::topRow() const {
    return verticalScrollBar()->value();
}

void ListGrid::updateScrollRange() {
    auto* bar = static_cast<ListScrollBar*>(verticalScrollBar());
    const int maximum = std::max(0, m_shownRows - visibleRows());
    const bool following = bar->value() >= bar->maximum();
    bar->setRangeQuietly(maximum, visibleRows(), following ? maximum : bar->value());
}

void ListGrid::rowsCleared() {
    m_newRows.cancel();
    m_shaped.clear();
    m_shownRows = 0;
    m_current = m_anchor = {-1, -1};
    updateScrollRange();
    viewport()->update();
}

void ListGrid::rowsAdded() {
    // While hidden the rows wait for the next showing; otherwise the view
    // hears of them twice a second at most. Each showing scrolls the grid and
    // sends its window to the screen; two rows at a time from a meter sending
    // four packets a second read as well as one.
    if (isVisible())
        m_newRows.request();
}

void ListGrid::showNewRows() {
    m_newRows.runNow();
}

void ListGrid::takeNewRows() {
    const int held = m_rows.count();
    if (held == m_shownRows)
        return;
    const int before = m_shownRows;
    m_shownRows = held;
    const int top = topRow();
    updateScrollRange();
    // New rows in view repaint, the rows above them stay; a scroll repaints
    // on its own.
    if (topRow() == top && before < top + visibleRows())
        viewport()->update(0, (before - top + 1) * m_rowHeight, viewport()->width(),
                           (held - before) * m_rowHeight);
}

void ListGrid::setCurrentCell(int row, int column) {
    m_current = {column, row};
    m_anchor = {-1, -1};
    viewport()->update();
}

bool ListGrid::selected(int row, int column) const {
    if (m_current.y() < 0 || m_anchor.y() < 0)
        return false;
    return row >= std::min(m_current.y(), m_anchor.y()) &&
           row <= std::max(m_current.y(), m_anchor.y()) &&
           column >= std::min(m_current.x(), m_anchor.x()) &&
           column <= std::max(m_current.x(), m_anchor.x());
}

QPoint ListGrid::cellAt(const QPoint& position) const {
    int column = kColumns - 1;
    for (int c = 0, left = 0; c < kColumns; ++c) {
        left += m_widths[static_cast<std::size_t>(c)];
        if (position.x() < left) {
            column = c;
            break;
        }
    }
    const int row = topRow() + std::max(0, position.y() / m_rowHeight - 1);
    return {column, std::clamp(row, 0, std::max(0, m_shownRows - 1))};
}

void ListGrid::moveCurrent(int row, int column, bool extend) {
    if (m_shownRows == 0)
        return;
    row = std::clamp(row, 0, m_shownRows - 1);
    column = std::clamp(column, 0, kColumns - 1);
    if (extend && m_anchor.y() < 0)
        m_anchor = m_current.y() < 0 ? QPoint(column, row) : m_current;
    m_current = {column, row};
    if (!extend)
        m_anchor = m_current;
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visibleRows())
        bar->setValue(row - visibleRows() + 1);
    viewport()->update();
}

void ListGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect area = event->rect();
    painter.fillRect(area, m_colors.backOutside);
    painter.setFont(font());
    const int h = m_rowHeight;
    const int totalWidth = columnLeft(kColumns);

    // Rows in view that meet the repainted area, below the heading.
    const int top = topRow();
    const int first = std::max(0, area.top() / h - 1);
    const int last = std::min(m_shownRows - top - 1, area.bottom() / h - 1);
    for (int i = first; i <= last; ++i) {
        const int row = top + i;
        const int y = (i + 1) * h;
        for (int c = 0, x = 0; c < kColumns; x += m_widths[static_cast<std::size_t>(c)], ++c) {
            const int w = m_widths[static_cast<std::size_t>(c)];
            const QRect cellRect(x, y, w, h);
            const bool isSelected = selected(row, c);
            painter.fillRect(cellRect, isSelected ? m_colors.backSelected : m_colors.back);
            painter.setPen(m_colors.lines);
            painter.drawLine(x + w - 1, y, x + w - 1, y + h - 1);
            painter.drawLine(x, y + h - 1, x + w - 1, y + h - 1);
            painter.setPen(isSelected ? m_colors.textSelected : m_colors.text);
            shapedRow(row)[static_cast<std::size_t>(c)].draw(
                painter, cellRect.adjusted(kTextPadding, 0, -kTextPadding - 1, -1), kAlignments[c]);
        }
    }
    // Rows scrolled out of view are shaped again should they come back.
    m_shaped.erase(m_shaped.begin(), m_shaped.lower_bound(top));
    m_shaped.erase(m_shaped.upper_bound(top + visibleRows()), m_shaped.end());

    // The heading stays on top.
    if (area.top() < h) {
        for (int c = 0, x = 0; c < kColumns; x += m_widths[static_cast<std::size_t>(c)], ++c) {
            const int w = m_widths[static_cast<std::size_t>(c)];
            const QRect cellRect(x, 0, w, h);
            painter.fillRect(cellRect, m_colors.backFixed);
            painter.setPen(m_colors.linesFixed);
            painter.drawLine(x + w - 1, 0, x + w - 1, h - 1);
            painter.drawLine(x, h - 1, x + w - 1, h - 1);
            painter.setPen(m_colors.textFixed);
            painter.drawText(cellRect.adjusted(0, 0, -1, -1), Qt::AlignCenter,
                             m_headings[static_cast<std::size_t>(c)]);
        }
        painter.fillRect(QRect(totalWidth, 0, viewport()->width() - totalWidth, h),
                         m_colors.backOutside);
    }
}

const std::vector<CellText>& ListGrid::shapedRow(int row) {
    auto found = m_shaped.find(row);
    if (found == m_shaped.end()) {
        // A cell often shows what the one above shows (the same unit, the
        // same second); its shaping is shared.
        const auto above = m_shaped.find(row - 1);
        std::vector<CellText> cells;
        cells.reserve(kColumns);
        for (int c = 0; c < kColumns; ++c) {
            const std::string_view text = m_rows.cell(row, c);
            const QString cell =
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
            const CellText* same =
                above == m_shaped.end() ? nullptr : &above->second[static_cast<std::size_t>(c)];
            if (same && same->text() == cell)
                cells.push_back(*same);
            else
                cells.emplace_back(cell, font(), m_shaper);
        }
        found = m_shaped.emplace(row, std::move(cells)).first;
    }
    return found->second;
}

void ListGrid::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        m_shaped.clear();
    QAbstractScrollArea::changeEvent(event);
}

void ListGrid::scrollContentsBy(int, int dy) {
    // The whole rows under the heading move where they are drawn already;
    // only the rows that come into view and the part row at the bottom (which
    // shows no row when the grid follows the newest) are painted, so following
    // a recording costs a row, not a page.
    if (dy != 0 && std::abs(dy) < visibleRows()) {
        const int wholeRowsBottom = (visibleRows() + 1) * m_rowHeight;
        viewport()->scroll(
            0, dy * m_rowHeight,
            QRect(0, m_rowHeight, viewport()->width(), wholeRowsBottom - m_rowHeight));
        viewport()->update(0, wholeRowsBottom, viewport()->width(),
                           viewport()->height() - wholeRowsBottom);
    } else {
        viewport()->update();
    }
}

void ListGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void ListGrid::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    showNewRows();
}

void ListGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || event->position().y() < m_rowHeight)
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    moveCurrent(cell.y(), cell.x(), event->modifiers() & Qt::ShiftModifier);
}

void ListGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    moveCurrent(cell.y(), cell.x(), true);
}

void ListGrid::keyPressEvent(QKeyEvent* event) {
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int row = std::max(0, m_current.y());
    const int column = std::max(0, m_current.x());
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(row - 1, column, extend);
        break;
    case Qt::Key_Down:
        moveCurrent(row + 1, column, extend);
        break;
    case Qt::Key_Left:
        moveCurrent(row, column - 1, extend);
        break;
    case Qt::Key_Right:
        moveCurrent(row, column + 1, extend);
        break;
    case Qt::Key_PageUp:
        moveCurrent(row - visibleRows(), column, extend);
        break;
    case Qt::Key_PageDown:
        moveCurrent(row + visibleRows(), column, extend);
        break;
    case Qt::Key_Home:
        moveCurrent(control ? 0 : row, 0, extend);
        break;
    case Qt::Key_End:
        moveCurrent(control ? m_shownRows - 1 : row, kColumns - 1, extend);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
}

} // namespace zrm
