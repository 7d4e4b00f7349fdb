#pragma once

#include "views/windowplacement.h"

#include <QPoint>

#include <vector>

class QWidget;

namespace zrm {

// Opens a tool window beside the main window where it covers neither the
// main window nor another shown tool window, and leaves it where the user
// moved it for the rest of the session.
class ToolWindowPlacer {
  public:
    ToolWindowPlacer(QWidget* window, QWidget* mainWindow, std::vector<PlacementSide> order);

    // From the window's show event.
    void place();
    // From the window's hide event: a window the user moved stays there.
    void hidden();

  private:
    QWidget* m_window;
    QWidget* m_mainWindow;
    std::vector<PlacementSide> m_order;
    bool m_userPlaced = false;
    bool m_placed = false;
    QPoint m_placedAt;
};

} // namespace zrm
