#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zrm {

// What a recording being made or read tells the list, the graph and the status
// bar. Every call does nothing unless overridden, so a host without windows
// (the command-line tool, a test) takes only what it shows or checks, and a
// plain RecordingViews tells no one anything.
struct RecordingViews {
    virtual ~RecordingViews() = default;

    virtual void clearList() {}                              // list grid to its heading row
    virtual void addListRow(std::string_view /*tabText*/) {} // "number\tvalue\ttime", UTF-8
    virtual void setPanelText(int /*panel*/, const std::string& /*text*/) {} // status panels 1 to 4
    virtual void repaintGraph() {}                     // clear and plot the buffered samples
    virtual void plotGraphPoint(std::int32_t /*n*/) {} // sample n (1 to BufferSize) was added
    virtual void redrawGraphForUnit() {}               // limits of UnitText's quantity, new frame
};

} // namespace zrm
