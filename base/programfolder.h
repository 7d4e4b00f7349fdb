#pragma once

#include <string>

namespace zrm {

// The folder that holds ZRM.ini, ZRM.inf, ZRM.hlp, logo.gif and data/: the
// --home option when given, else $ZRM_HOME, else the folder of the running
// executable. Returned without a trailing "/".
std::string resolveProgramFolder(const std::string& homeOption);

} // namespace zrm
