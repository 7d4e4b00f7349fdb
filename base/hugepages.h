#pragma once

#include <cstddef>

namespace zrm {

// Asks the system to back the whole huge pages inside a large buffer with
// huge pages: filling a million records one fresh small page at a time costs
// more than storing them. Only advice; the buffer works the same without it.
void adviseHugePages(const void* data, std::size_t bytes);

} // namespace zrm
