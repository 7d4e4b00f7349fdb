#pragma once

#include "views/graphframe.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zrm {

// Samples with a size from this on (the overload mark of a log file) or not
// finite are left out of ranges: they would stretch a column or Fit Y to
// nothing useful.
inline constexpr double kPlottableLimit = 1e12;

bool plottable(double value);

// Lowest and highest plottable sample of any stretch of the sample buffer in
// O(log n): blocks of 64 samples, then of 8 blocks, and so on. It follows the
// buffer as samples are appended; a buffer changed in place (a new recording,
// a rescale, an opened file) needs clear() first.
class SampleSummary {
  public:
    void clear();
    // Takes in samples count().. up to count of values (index 0 unused).
    void update(std::span<const double> values, std::int64_t count);
    std::int64_t count() const { return m_count; }

    // The range of samples first..last (cut to 1..count()); nothing when none
    // of them is plottable.
    std::optional<ValueRange> range(std::span<const double> values, std::int64_t first,
                                    std::int64_t last) const;

  private:
    std::vector<std::vector<ValueRange>> m_levels;
    std::int64_t m_count = 0;
};

} // namespace zrm
