#pragma once

#include "files/logreader.h"

#include <QString>

#include <functional>

namespace zrm {

class GraphWindow;
class ListWindow;

// What a file being read tells the list window, the graph window and the
// status bar of the main window.
class ReaderWindowViews : public RecordingViews {
  public:
    using PanelSetter = std::function<void(int panel, const QString& text)>;

    ReaderWindowViews(ListWindow& list, GraphWindow& graph, PanelSetter setPanel);

    void clearList() override;
    void addListRow(std::string_view tabText) override;
    void setPanelText(int panel, const std::string& text) override;
    void redrawGraphForUnit() override;
    void repaintGraph() override;

  private:
    ListWindow& m_list;
    GraphWindow& m_graph;
    PanelSetter m_setPanel;
};

} // namespace zrm
