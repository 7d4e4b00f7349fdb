/*
 * Keeps the lowest and highest sample of blocks at several sizes, so that a range query need not
 * read every sample. update adds new samples to one block on each level, and range combines the
 * largest blocks that fit with single values read from the buffer. Both must therefore be given
 * the same buffer, and m_count marks how far the blocks cover it.
 */
#include "views/samplesummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zrm {

namespace {

constexpr std::int64_t kLeafSamples = 64;
constexpr std::int64_t kFanOut = 8;
// 64 * 8^6 = 16.8 M samples in a top block, beyond the largest buffer.
constexpr std::size_t kLevels = 7;

// Low above high marks a range without samples; the first value included replaces both ends.
constexpr ValueRange kEmpty{std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};

void include(ValueRange& range, double value) {
    range.low = std::min(range.low, value);
    range.high = std::max(range.high, value);
}

void include(ValueRange& range, const ValueRange& other) {
    range.low = std::min(range.low, other.low);
    range.high = std::max(range.high, other.high);
}

std::int64_t blockSize(std::size_t level) {
    std::int64_t size = kLeafSamples;
    for (std::size_t i = 0; i < level; ++i)
        size *= kFanOut;
    return size;
}

} // namespace

bool plottable(double value) {
    return std::isfinite(value) && std::fabs(value) < kPlottableLimit;
}

void SampleSummary::clear() {
    m_levels.clear();
    m_count = 0;
}

void SampleSummary::update(std::span<const double> values, std::int64_t count) {
    const std::int64_t available =
        values.empty() ? 0 : static_cast<std::int64_t>(values.size()) - 1;
    count = std::min(count, available);
    // A count that has not grown changes nothing, so a rewritten buffer would keep its old ranges
    // without clear().
    if (count <= m_count)
        return;
    m_levels.resize(kLevels);
    // Rounded up, so a partly filled last block exists too: 65 samples need two blocks of 64.
    // Blocks already there keep their ranges and new ones start empty.
    for (std::size_t level = 0; level < kLevels; ++level)
        m_levels[level].resize(
            static_cast<std::size_t>((count + blockSize(level) - 1) / blockSize(level)), kEmpty);
    for (std::int64_t n = m_count + 1; n <= count; ++n) {
        const double value = values[static_cast<std::size_t>(n)];
        if (!plottable(value))
            continue;
        // Samples count from 1, blocks from 0: sample 64 falls in leaf block 0, sample 65 in block
        // 1.
        for (std::size_t level = 0; level < kLevels; ++level)
            include(m_levels[level][static_cast<std::size_t>((n - 1) / blockSize(level))], value);
    }
    m_count = count;
}

std::optional<ValueRange> SampleSummary::range(std::span<const double> values, std::int64_t first,
                                               std::int64_t last) const {
    first = std::max<std::int64_t>(first, 1);
    last = std::min(last, m_count);
    ValueRange result = kEmpty;
    // i counts from 0 for sample 1; the stretch is [i, end).
    std::int64_t i = first - 1;
    const std::int64_t end = last;
    while (i < end) {
        // Looks for the largest block that starts at i and ends within the stretch; level 0 means
        // none does. Samples 60 to 200 are read as 5 single values, two blocks of 64 and 8 single
        // values.
        std::size_t level = kLevels;
        while (level > 0 && !(i % blockSize(level - 1) == 0 && i + blockSize(level - 1) <= end))
            --level;
        if (level == 0) {
            const double value = values[static_cast<std::size_t>(i + 1)];
            if (plottable(value))
                include(result, value);
            ++i;
        } else {
            const std::size_t k = level - 1;
            include(result, m_levels[k][static_cast<std::size_t>(i / blockSize(k))]);
            i += blockSize(k);
        }
    }
    // Still empty when the stretch had no samples or none was plottable.
    if (result.low > result.high)
        return std::nullopt;
    return result;
}

} // namespace zrm
