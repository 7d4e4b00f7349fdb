#include "cli/commands.h"

#include <ostream>

namespace zrm::cli {

int runRecord(const Args&, std::ostream&, std::ostream& err) {
    err << "not built yet\n";
    return 1;
}

} // namespace zrm::cli
