#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zrm::cli {

// zrm-cli --help: every command with its options and what it does, then the
// options all commands share.
std::string usageText();

// zrm-cli COMMAND --help: that command alone, with the shared options it
// takes. Nothing for a name that is no command.
std::optional<std::string> commandHelpText(std::string_view command);

// Whether the command works in the program folder (takes --home), so that
// its help ends with the folder this line would use.
bool commandUsesProgramFolder(std::string_view command);

} // namespace zrm::cli
