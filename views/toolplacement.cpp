/*
 * Gathers what a tool window should avoid, in global pixels, and moves it where placeToolWindow()
 * says. place() runs at each show and hidden() at each hide; the position noted by the first lets
 * the second tell whether the window has moved since. Once it has, place() returns at once for the
 * rest of this object's life.
 */
#include "views/toolplacement.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QScreen>
#include <QStatusBar>
#include <QWidget>

namespace zrm {

namespace {

PixelRect pixelRect(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

PixelRect globalRect(const QWidget* widget) {
    return pixelRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

} // namespace

ToolWindowPlacer::ToolWindowPlacer(QWidget* window, QWidget* mainWindow,
                                   std::vector<PlacementSide> order)
    : m_window(window), m_mainWindow(mainWindow), m_order(std::move(order)) {}

void ToolWindowPlacer::place() {
    if (m_userPlaced || !m_mainWindow)
        return;
    const QScreen* screen = m_mainWindow->screen();
    if (!screen)
        return;

    // The main window's controls and status bar must stay in view.
    std::vector<PixelRect> keepClear;
    // The search also reaches buttons in child windows such as the tool windows; the window() test
    // leaves those out.
    for (const QAbstractButton* button : m_mainWindow->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->window() == m_mainWindow)
            keepClear.push_back(globalRect(button));
    if (const auto* main = qobject_cast<const QMainWindow*>(m_mainWindow))
        if (main->statusBar()->isVisible())
            keepClear.push_back(globalRect(main->statusBar()));

    std::vector<PixelRect> obstacles;
    for (const QWidget* other : m_mainWindow->findChildren<QWidget*>())
        if (other != m_window && other->isWindow() && other->isVisible() &&
            other->windowType() == Qt::Tool)
            obstacles.push_back(pixelRect(other->frameGeometry()));

    // Frame sizes, title bar included, since move() also places a window by its frame.
    const QSize own = m_window->frameGeometry().size();
    const PixelPoint at =
        placeToolWindow(pixelRect(m_mainWindow->frameGeometry()), own.width(), own.height(),
                        pixelRect(screen->availableGeometry()), m_order, obstacles, keepClear);
    m_window->move(at.x, at.y);
    // Read back rather than taken from at, so hidden() compares two values that pos() itself
    // reported.
    m_placedAt = m_window->pos();
    m_placed = true;
}

void ToolWindowPlacer::hidden() {
    if (m_placed && m_window->pos() != m_placedAt)
        m_userPlaced = true;
}

} // namespace zrm
