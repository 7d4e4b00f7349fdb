/*
 * Grows and shrinks the four parallel vectors of a Samples object together, so that sample n sits
 * at index n in each. Samples are appended one index at a time through holdSample, which needs the
 * entry 0 that emptySampleBuffers leaves behind. Where memory runs out, holdSample reports false,
 * while reserveSamples carries on without the reserve.
 */
#include "files/samplebuffers.h"

#include "base/hugepages.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace zrm {

namespace {

// Entries reserved at first, and the growth step: doubling, but never past
// what BufferSize can use.
constexpr std::size_t kFirstReserve = 1024;

// A large buffer asks for huge pages (see adviseHugePages).
template <typename T> void reserve(std::vector<T>& buffer, std::size_t length) {
    buffer.reserve(length);
    adviseHugePages(buffer.data(), buffer.capacity() * sizeof(T));
}

// Appends only directly after the end, so indexes must come without gaps. From capacity 1 with
// limit 3001, the capacities asked for are 1024, 2048 and 3001.
template <typename T> bool grow(std::vector<T>& buffer, std::size_t index, std::size_t limit) {
    if (buffer.size() > index)
        return true;
    if (buffer.size() < index)
        return false;
    if (buffer.size() == buffer.capacity())
        reserve(buffer, std::min(std::max(kFirstReserve, 2 * buffer.capacity()), limit));
    buffer.emplace_back();
    return true;
}

template <typename T> void empty(std::vector<T>& buffer) {
    // Swapping with a new vector frees the old storage, which clear or resize would keep.
    std::vector<T>(1).swap(buffer);
}

template <typename T> void truncate(std::vector<T>& buffer, std::size_t length) {
    if (buffer.size() > length)
        buffer.resize(length);
}

} // namespace

void emptySampleBuffers(Samples& samples) {
    samples.SampleScale = 1.0;
    empty(samples.SampleTimes);
    empty(samples.SampleValues);
    empty(samples.SampleAC);
    empty(samples.SampleUnits);
}

bool holdSample(Samples& samples, std::int32_t index, std::int32_t bufferSize) {
    if (index < 1 || index > bufferSize)
        return false;
    const auto i = static_cast<std::size_t>(index);
    const std::size_t limit = static_cast<std::size_t>(bufferSize) + 1;
    try {
        // If a later buffer fails, the earlier ones keep their new entry; a repeated call with the
        // same index accepts them and continues.
        return grow(samples.SampleTimes, i, limit) && grow(samples.SampleValues, i, limit) &&
               grow(samples.SampleAC, i, limit) && grow(samples.SampleUnits, i, limit);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void reserveSamples(Samples& samples, std::int32_t count) {
    const auto length = static_cast<std::size_t>(std::max(count, 0)) + 1;
    try {
        reserve(samples.SampleTimes, length);
        reserve(samples.SampleValues, length);
        reserve(samples.SampleAC, length);
        reserve(samples.SampleUnits, length);
    } catch (const std::bad_alloc&) {
        // The buffers then grow step by step.
    }
}

void truncateSampleBuffers(Samples& samples, std::int32_t index) {
    // Entry 0 stays even when index is 0 or negative; index 4 leaves entries 0 to 3.
    const auto length = static_cast<std::size_t>(std::max(index, 1));
    truncate(samples.SampleTimes, length);
    truncate(samples.SampleValues, length);
    truncate(samples.SampleAC, length);
    truncate(samples.SampleUnits, length);
}

} // namespace zrm
