/*
 * Shrinks a buffer to the 2 MiB aligned range inside it and passes that to madvise, whose result
 * is ignored.
 */
#include "base/hugepages.h"

#include <cstdint>

#include <sys/mman.h>

namespace zrm {

void adviseHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    // A small buffer can round to a last below first, and the unsigned length would then wrap.
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace zrm
