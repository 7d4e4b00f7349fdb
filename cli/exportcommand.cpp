/*
 * Runs the export command: parses the line, then lets a LogExporter push text through a sink that
 * writes to out. A malformed line ends with status 2 before the exporter exists, an export error
 * with 1.
 */
#include "cli/commands.h"
#include "cli/options.h"
#include "files/logexport.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace zrm::cli {

int runExport(const Args& args, std::ostream& out, std::ostream& err) {
    ExportSettings settings;
    Args files;
    try {
        settings = exportOptions(args).value_or(ExportSettings{});
        files = positionalArgs(args, {"--format", "--dialect"});
        // positionalArgs has removed the two known options with their values, so a word still
        // starting with -- is unknown.
        for (const std::string& file : files)
            if (file.starts_with("--"))
                throw std::invalid_argument("unknown option " + file);
        if (files.empty())
            throw std::invalid_argument("name at least one log file");
    } catch (const std::exception& e) {
        err << "zrm-cli export: " << e.what() << "\n";
        return 2;
    }

    const ExportSink sink = [&out](std::string_view text) -> std::string {
        // Cleared first so that strerror cannot report an older failure; the flush makes a write
        // error show up in this call.
        errno = 0;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (out)
            return {};
        return errno != 0 ? std::strerror(errno) : "output error";
    };
    LogExporter exporter(files, settings, sink, "standard output");
    if (exporter.check()) {
        while (exporter.exportSome(4096)) {
        }
    }
    for (const ExportedFile& file : exporter.files())
        if (file.skippedLines > 0)
            err << damagedLinesNote(file) << "\n";
    if (!exporter.error().empty()) {
        err << "zrm-cli export: " << exporter.error() << "\n";
        return 1;
    }
    return 0;
}

} // namespace zrm::cli
