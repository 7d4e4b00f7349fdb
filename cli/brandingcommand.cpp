/*
 * Writes a branding file from a company text, a web text and one file name. All arguments are
 * checked before the file is touched: a usage error returns 2, a failed write 1 and success 0.
 */
#include "cli/commands.h"
#include "cli/options.h"
#include "files/branding.h"

#include <ostream>
#include <stdexcept>

namespace zrm::cli {

int runBranding(const Args& args, std::ostream& /*out*/, std::ostream& err) {
    std::optional<std::string> company, web;
    Args files;
    try {
        company = optionValue(args, "--company");
        web = optionValue(args, "--web");
        files = positionalArgs(args, {"--company", "--web"});
    } catch (const std::invalid_argument& e) {
        err << "zrm-cli branding: " << e.what() << "\n";
        return 2;
    }
    if (!company || !web || files.size() != 1) {
        err << "zrm-cli branding: needs --company TEXT --web TEXT FILE\n";
        return 2;
    }
    // An empty string from the writer means success; other text is the reason for the failure.
    if (const std::string error = writeBrandingFile(files[0], *company, *web); !error.empty()) {
        err << "zrm-cli branding: cannot write " << files[0] << ": " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace zrm::cli
