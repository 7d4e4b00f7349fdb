/*
 * Forwards what a log reader reports to the list window, the graph window and a status bar
 * callback, converting the panel text from UTF-8. The windows are held by reference and must
 * outlive this object.
 */
#include "app/readerwindowviews.h"

#include "views/graphwindow.h"
#include "views/listwindow.h"

namespace zrm {

ReaderWindowViews::ReaderWindowViews(ListWindow& list, GraphWindow& graph, PanelSetter setPanel)
    : m_list(list), m_graph(graph), m_setPanel(std::move(setPanel)) {}

void ReaderWindowViews::clearList() {
    m_list.clearRows();
}

void ReaderWindowViews::addListRow(std::string_view tabText) {
    m_list.addRowUtf8(tabText);
}

void ReaderWindowViews::setPanelText(int panel, const std::string& text) {
    // An empty setter drops the text.
    if (m_setPanel)
        m_setPanel(panel, QString::fromStdString(text));
}

void ReaderWindowViews::redrawGraphForUnit() {
    m_graph.RedrawGraphForUnit();
}

void ReaderWindowViews::repaintGraph() {
    m_graph.refresh();
}

} // namespace zrm
