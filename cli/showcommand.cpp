/*
 * Prints one log file as text: the list rows as the reader delivers them, then the four panel
 * texts. ReadLogFile() drives the output by calling back into PrintingViews, while the meter state
 * it fills is built just for this call. Bad usage returns 2; a file that cannot be opened, read or
 * written out returns 1.
 */
#include "base/startup.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "files/logreader.h"
#include "meter/meterstate.h"

#include <array>
#include <memory>
#include <ostream>
#include <stdexcept>

namespace zrm::cli {

namespace {

// The grid rows go straight out; the panels are kept for the end.
class PrintingViews : public RecordingViews {
  public:
    explicit PrintingViews(std::ostream& out) : m_out(out) {}

    void addListRow(std::string_view tabText) override { m_out << tabText << '\n'; }
    void setPanelText(int panel, const std::string& text) override {
        // Panels are numbered from 1, so panel 4 is stored at index 3, and numbers such as 0 or 5
        // are ignored. A later text replaces an earlier one, so only the last text of each panel
        // is printed.
        if (panel >= 1 && panel <= static_cast<int>(m_panels.size()))
            m_panels[static_cast<std::size_t>(panel - 1)] = text;
    }

    void printPanels() {
        for (std::size_t i = 0; i < m_panels.size(); ++i)
            m_out << "panel" << i + 1 << ':' << m_panels[i] << '\n';
    }

  private:
    std::ostream& m_out;
    std::array<std::string, 4> m_panels;
};

} // namespace

int runShow(const Args& args, std::ostream& out, std::ostream& err) {
    const auto parsed = homeAndFiles(args, "show", err);
    if (!parsed)
        return 2;
    const std::string& home = parsed->home;
    const Args& files = parsed->files;
    if (files.size() != 1) {
        err << "zrm-cli show: name one log file\n";
        return 2;
    }

    const std::optional<std::string> folder = programFolder(home, "show", err);
    if (!folder)
        return 1;
    auto context = std::make_unique<AppContext>();
    initialiseContext(*context, *folder);
    auto state = std::make_unique<MeterState>(MeterState{*context});
    initialiseMeter(*state);
    PrintingViews views(out);
    ReadSummary summary;
    const OpenResult result = ReadLogFile(*state, views, files[0], &summary);
    // Anything but Opened returns before printPanels(), so a refused file gives no panel lines.
    switch (result.status) {
    case OpenStatus::Opened:
        break;
    case OpenStatus::NotFound:
        err << "zrm-cli show: no file " << files[0] << "\n";
        return 1;
    case OpenStatus::CannotOpen:
        err << "zrm-cli show: " << result.message << "\n";
        return 1;
    case OpenStatus::WrongFormat:
        err << "zrm-cli show: " << files[0] << ": " << result.message << "\n";
        return 1;
    }
    views.printPanels();
    out.flush();
    // An error met after the file was opened is reported last: the rows and panels obtained so far
    // are still printed, but the status is 1.
    if (!summary.readError.empty()) {
        err << summary.readError << "\n";
        return 1;
    }
    return out ? 0 : 1;
}

} // namespace zrm::cli
