#include "views/canvas.h"
#include "views/listscrollbar.h"
#include "views/listwindow.h"

#include "paintspy.h"
#include "tests/manualclock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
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

// Rows reach a shown grid at once after a quiet spell, then at most twice a
// second: a row that comes within half a second waits, and is taken along by
// a later one after the half second or comes on its own 150 ms later.
TEST(ListWindow, NewRowsReachTheGridAtMostTwiceASecond) {
    test::ManualClock clock;
    ListWindow list(nullptr, clock);
    ListGrid* grid = list.grid();
    list.clearRows();
    list.show(); // takes on the rows held: a quiet spell follows
    clock.advance(600);
    const auto add = [&list] {
        list.addRow(QStringLiteral(" %1\t 1 V\t12/05 15:04:05").arg(list.rowCount()));
    };
    add();
    EXPECT_EQ(grid->shownRows(), 1) << "after a quiet spell";
    add();
    EXPECT_EQ(grid->shownRows(), 1) << "within the half second";
    clock.advance(499);
    EXPECT_EQ(grid->shownRows(), 1) << "still within the half second";
    clock.advance(1);
    add();
    EXPECT_EQ(grid->shownRows(), 3) << "taken along by a row after the half second";

    add();
    clock.advance(500 + 149);
    EXPECT_EQ(grid->shownRows(), 3) << "a row with none after it waits for the grace";
    clock.advance(1);
    EXPECT_EQ(grid->shownRows(), 4) << "and then comes on its own";
}

// The scroll bar shows once the rows outgrow the grid, stays while they grow
// and goes when they are cleared.
TEST(ListWindow, ScrollBarShowsWhileTheRowsOutgrowTheGrid) {
    ListWindow list(nullptr);
    ListGrid* grid = list.grid();
    list.clearRows();
    list.show();
    const auto barShownAfter = [&](int rows) {
        for (int i = 0; i < rows; ++i)
            list.addRow(QStringLiteral(" %1\t 1 V\t12/05 15:04:05").arg(list.rowCount()));
        grid->showNewRows();
        QApplication::processEvents();
        return grid->verticalScrollBar()->isVisible();
    };
    EXPECT_FALSE(barShownAfter(2));
    EXPECT_TRUE(barShownAfter(100));
    EXPECT_TRUE(barShownAfter(100));
    list.clearRows();
    QApplication::processEvents();
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    EXPECT_TRUE(barShownAfter(100));
}

// The grid keeps the shaped texts of the rows in view; what it draws is what a
// grid that never drew other rows draws, after the rows were cleared and
// filled anew, the font changed or the view scrolled.
TEST(ListWindow, GridDrawsTheRowsHeldNowWhateverItDrewBefore) {
    ListWindow list(nullptr);
    ListWindow fresh(nullptr);
    auto fill = [](ListWindow& window, const QString& unit, int n) {
        window.clearRows();
        for (int i = 1; i <= n; ++i)
            window.addRow(
                QStringLiteral(" %1\t %2 %3\t12/05 15:04:05").arg(i).arg(i * 3).arg(unit));
        window.grid()->showNewRows();
    };
    list.show();
    fresh.show();
    fill(list, QStringLiteral("V"), 40);
    list.grid()->grab();
    fill(list, QStringLiteral("kohm"), 40);
    fill(fresh, QStringLiteral("kohm"), 40);
    EXPECT_EQ(list.grid()->grab().toImage(), fresh.grid()->grab().toImage());

    QFont larger = list.grid()->font();
    larger.setPointSize(larger.pointSize() + 3);
    list.grid()->setFont(larger);
    fresh.grid()->setFont(larger);
    fresh.grid()->verticalScrollBar()->setValue(5);
    fresh.grid()->grab();
    fresh.grid()->verticalScrollBar()->setValue(0);
    list.grid()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(list.grid()->grab().toImage(), fresh.grid()->grab().toImage());
}

// What the screen shows of a grid that followed new rows, scrolled and
// selected is what the grid draws whole.
TEST(ListWindow, GridOnScreenMatchesItsWholeDrawing) {
    ListWindow list(nullptr);
    ListGrid* grid = list.grid();
    grid->setColors({Qt::white, Qt::gray, Qt::lightGray, Qt::darkBlue, Qt::black, Qt::black,
                     Qt::white, Qt::darkGray, Qt::black});
    list.clearRows();
    list.show();
    QApplication::processEvents();
    int added = 0;
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i, ++added)
            list.addRow(QStringLiteral(" %1\t %2 V\t12/05 15:04:%3")
                            .arg(added + 1)
                            .arg(added * 7 % 1000)
                            .arg(added % 60, 2, 10, QLatin1Char('0')));
        grid->showNewRows();
        QApplication::processEvents();
    };
    auto onScreen = [&] {
        const QWidget* view = grid->viewport();
        return list.screen()
            ->grabWindow(list.winId(), view->mapTo(&list, QPoint()).x(),
                         view->mapTo(&list, QPoint()).y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto whole = [&] {
        return grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };

    const int steps[] = {1, 1, 3, 20, 1, 1, 2, 60, 1, 1};
    for (int n : steps) {
        add(n);
        ASSERT_EQ(onScreen(), whole()) << "after " << added << " rows";
    }
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() - 3);
    QApplication::processEvents();
    EXPECT_EQ(onScreen(), whole()) << "scrolled up three rows";
    grid->setCurrentCell(grid->topRow() + 2, 1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    QApplication::sendEvent(grid, &down);
    add(2);
    EXPECT_EQ(onScreen(), whole()) << "a selection while rows come in";
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    add(1);
    EXPECT_EQ(onScreen(), whole()) << "back at the bottom";
}

// The list's scroll bar repaints when its handle moves or reaches or leaves an
// end, not when a longer range leaves it where it was, and for new rows at
// most once a second, always ending on the look of the last range.
TEST(ListScrollBar, RepaintsOnlyWhenItsLookChangesAndAtMostOnceASecond) {
    constexpr int kEvery = ListScrollBar::kRepaintEveryMs;
    test::ManualClock clock;
    ListScrollBar bar(Qt::Vertical, nullptr, clock);
    bar.resize(16, 300);
    bar.setRangeQuietly(100000, 30, 100000);
    PaintSpy spy(bar);

    bar.setRangeQuietly(100001, 30, 100001);
    EXPECT_EQ(bar.maximum(), 100001);
    EXPECT_EQ(bar.value(), 100001);
    clock.advance(kEvery);
    EXPECT_TRUE(spy.painted().empty()) << "the handle stays at the bottom";

    // Painted a second or more ago: a new look shows at once.
    bar.setRangeQuietly(100002, 30, 99000);
    EXPECT_FALSE(spy.painted().empty()) << "off the bottom";
    spy.settle();
    bar.setRangeQuietly(10, 30, 10);
    clock.advance(kEvery - 1);
    bar.setRangeQuietly(12, 30, 12);
    EXPECT_TRUE(spy.painted().empty()) << "within a second of the last paint";
    clock.advance(ListScrollBar::kGraceMs);
    EXPECT_TRUE(spy.painted().empty()) << "a new range due soon would take the repaint along";
    clock.advance(1);
    EXPECT_EQ(spy.painted().size(), 1u) << "two new ranges, one paint";

    // The screen then shows what a whole paint of the last range shows.
    EXPECT_EQ(onScreen(bar), paintedWhole(bar));
}

// A handle that moves along the groove repaints its old and new place, and
// the screen then shows the bar as a whole paint does.
TEST(ListScrollBar, AMovedHandleRepaintsItsOldAndNewPlaceOnly) {
    test::ManualClock clock;
    ListScrollBar bar(Qt::Vertical, nullptr, clock);
    bar.resize(16, 400);
    bar.setRangeQuietly(100, 30, 50);
    PaintSpy spy(bar);

    clock.advance(ListScrollBar::kRepaintEveryMs);
    bar.setRangeQuietly(200, 30, 60);
    ASSERT_EQ(spy.painted().size(), 1u);
    EXPECT_LT(areaOf(spy.regions[0]), 16 * 400 / 2);
    spy.settle();
    EXPECT_EQ(onScreen(bar), paintedWhole(bar));
}

// Drawn in bands to keep its fills on the GUI thread, over a groove drawn
// once for many ranges, the bar looks exactly as Qt's own: with the handle
// anywhere, long or short, against either arrow, after a new size and in new
// colours.
TEST(ListScrollBar, DrawsWhatAPlainScrollBarDraws) {
    struct Case {
        int maximum, pageStep, value;
    };
    const Case cases[] = {{0, 30, 0},          {10, 30, 0},          {10, 30, 10},
                          {100000, 30, 50000}, {100000, 30, 100000}, {100000, 30, 0},
                          {100000, 30, 99990}, {100000, 30, 10},     {40, 300, 17},
                          {1000, 30, 500},     {1000, 30, 501}};
    ListScrollBar bar(Qt::Vertical);
    QScrollBar plain(Qt::Vertical);
    const auto compare = [&](const char* when) {
        for (const Case c : cases) {
            bar.setRangeQuietly(c.maximum, c.pageStep, c.value);
            plain.setPageStep(c.pageStep);
            plain.setRange(0, c.maximum);
            plain.setValue(c.value);
            EXPECT_EQ(bar.grab().toImage(), plain.grab().toImage())
                << when << ": " << c.maximum << " rows, " << c.pageStep << " in view, at "
                << c.value;
        }
    };
    for (QScrollBar* b : {static_cast<QScrollBar*>(&bar), &plain})
        b->resize(16, 407);
    compare("first size");
    for (QScrollBar* b : {static_cast<QScrollBar*>(&bar), &plain})
        b->resize(16, 203);
    compare("smaller");
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Button, QColor(200, 120, 40));
    palette.setColor(QPalette::WindowText, QColor(20, 60, 160));
    for (QScrollBar* b : {static_cast<QScrollBar*>(&bar), &plain})
        b->setPalette(palette);
    compare("new colours");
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
