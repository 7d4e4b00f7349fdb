#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zrm::cli {

// Each command takes the arguments after its name and returns the exit status.
using Args = std::vector<std::string>;

int runDecode(const Args& args, std::ostream& out, std::ostream& err);
int runSample(const Args& args, std::ostream& out, std::ostream& err);
int runBranding(const Args& args, std::ostream& out, std::ostream& err);
int runSimulate(const Args& args, std::ostream& out, std::ostream& err);
int runRecord(const Args& args, std::ostream& out, std::ostream& err);
int runShow(const Args& args, std::ostream& out, std::ostream& err);
int runHome(const Args& args, std::ostream& out, std::ostream& err);
int runExport(const Args& args, std::ostream& out, std::ostream& err);

} // namespace zrm::cli
