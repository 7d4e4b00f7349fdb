#include "views/canvas.h"
#include "views/listwindow.h"

#include <QApplication>
#include <QScrollBar>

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

    const ListGrid* grid = list.grid();
    const double scale = Canvas::pixelsPerTwip(list);
    const int widths[] = {550, 1700, 1400};
    const Qt::Alignment cells[] = {Qt::AlignRight | Qt::AlignVCenter,
                                   Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter};
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(grid->alignment(column), cells[column]);
        EXPECT_EQ(grid->columnWidth(column), twipsToPixels(widths[column], scale));
    }
    EXPECT_EQ(grid->rowHeight(), twipsToPixels(240, scale));
    EXPECT_EQ(grid->currentCell(), QPoint(0, 0));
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

    list.clearRows();
    list.addRowUtf8(" 1\t 4 \u00b5F\t12/05 15:04:09");
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.cellText(1, 1), QString::fromUtf8(" 4 \u00b5F"));
}

// While hidden the grid takes on no rows; shown, it takes them on at once and
// then at most a few times a second, following the newest row while it is
// scrolled to the bottom and staying put when the user scrolled up.
TEST(ListWindow, GridFollowsTheNewestRowOnlyFromTheBottom) {
    ListWindow list(nullptr);
    ListGrid* grid = list.grid();
    list.clearRows();
    auto add = [&list](int n) {
        for (int i = 0; i < n; ++i)
            list.addRow(QStringLiteral(" %1\t 1 V\t12/05 15:04:05").arg(list.rowCount()));
    };
    add(100);
    QApplication::processEvents();
    EXPECT_EQ(grid->shownRows(), 0);

    list.show();
    QApplication::processEvents();
    ASSERT_EQ(grid->shownRows(), 100);
    const int inView = grid->verticalScrollBar()->pageStep();
    ASSERT_LT(inView, 100);
    EXPECT_EQ(grid->topRow(), 100 - inView); // the newest row is in view

    add(50);
    EXPECT_EQ(grid->shownRows(), 100); // not yet: the grid hears of rows later
    grid->showNewRows();
    EXPECT_EQ(grid->shownRows(), 150);
    EXPECT_EQ(grid->topRow(), 150 - inView);

    grid->verticalScrollBar()->setValue(20); // the user scrolls up
    add(50);
    grid->showNewRows();
    EXPECT_EQ(grid->shownRows(), 200);
    EXPECT_EQ(grid->topRow(), 20);

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum()); // back down
    add(10);
    grid->showNewRows();
    EXPECT_EQ(grid->topRow(), 210 - inView);

    list.clearRows();
    EXPECT_EQ(grid->shownRows(), 0);
    EXPECT_EQ(grid->topRow(), 0);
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
