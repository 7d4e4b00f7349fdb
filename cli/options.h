#pragma once

#include "cli/commands.h"

#include <optional>
#include <string>

namespace zrm::cli {

// The value after `name` in args ("--home DIR"), if the option is there.
// Throws std::invalid_argument when the option ends the line.
std::optional<std::string> optionValue(const Args& args, const std::string& name);

// The arguments that are neither options nor option values.
Args positionalArgs(const Args& args, std::initializer_list<const char*> optionsWithValue);

} // namespace zrm::cli
