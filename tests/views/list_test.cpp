#include "views/canvas.h"
#include "views/listwindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace zrm {
namespace {

TEST(ListWindow, StartsWithTheHeadingAndOneEmptyRow) {
    ListWindow list(nullptr);
    EXPECT_EQ(list.windowTitle(), "List");
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.cellText(0, 0), "Index");
    EXPECT_EQ(list.cellText(0, 1), "Data");
    EXPECT_EQ(list.cellText(0, 2), "Time");
    EXPECT_EQ(list.cellText(1, 0), "");

    const QAbstractItemModel* model = list.grid()->model();
    ASSERT_EQ(model->columnCount(), 3);
    const double scale = Canvas::pixelsPerTwip(list);
    const int widths[] = {550, 1700, 1400};
    const Qt::Alignment cells[] = {Qt::AlignRight | Qt::AlignVCenter,
                                   Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(
            model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignCenter);
        EXPECT_EQ(model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  cells[column]);
        EXPECT_EQ(list.grid()->columnWidth(column), twipsToPixels(widths[column], scale));
    }
    EXPECT_FALSE(list.grid()->verticalHeader()->isVisible());
}

TEST(ListWindow, RowsAreClearedAndAppended) {
    ListWindow list(nullptr);
    list.clearRows();
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.cellText(1, 0), "");

    list.addRow(" 1\t 1.5 V\t12/05 15:04:05");
    list.addRow(" 2\tAC  0L V");
    list.addRow(" 3\t-2 mV\t12/05 15:04:07\textra");
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.cellText(1, 0), " 1");
    EXPECT_EQ(list.cellText(1, 1), " 1.5 V");
    EXPECT_EQ(list.cellText(1, 2), "12/05 15:04:05");
    EXPECT_EQ(list.cellText(2, 1), "AC  0L V");
    EXPECT_EQ(list.cellText(2, 2), "");
    EXPECT_EQ(list.cellText(3, 2), "12/05 15:04:07");
    EXPECT_EQ(list.cellText(4, 0), "");
    EXPECT_EQ(list.cellText(1, 3), "");

    // The grid hears of new rows on the next pass of the event loop.
    QApplication::processEvents();
    EXPECT_EQ(list.grid()->model()->rowCount(), 3);
    EXPECT_EQ(list.grid()->model()->index(2, 1).data().toString(), "-2 mV");

    list.clearRows();
    list.addRow(" 1\t 4 V\t12/05 15:04:09");
    QApplication::processEvents();
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.grid()->model()->rowCount(), 1);
    EXPECT_EQ(list.cellText(1, 1), " 4 V");
}

TEST(ListWindow, ClosingHidesAndKeepsTheRows) {
    QWidget main;
    auto* list = new ListWindow(&main);
    list->addRow(" 1\t 1 V\t12/05 15:04:05");
    list->show();
    EXPECT_TRUE(list->isVisible());
    list->close();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(main.findChild<ListWindow*>(), list);
    list->show();
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->cellText(2, 1), " 1 V");
}

} // namespace
} // namespace zrm
