#pragma once

#include "meter/meterstate.h"

#include <cstdint>

namespace zrm {

// The sample buffers hold index 0 (unused) to FileRecordCount and grow with
// the samples, up to BufferSize + 1 entries: a recording of a thousand
// samples takes the memory of a thousand, whatever vFileSize allows.

// Empties the four buffers to index 0 alone and gives their memory back; the
// samples to come are in their own units (SampleScale 1).
void emptySampleBuffers(Samples& samples);

// Makes room for sample `index` (1 to bufferSize) in all four buffers: a
// buffer that ends just before it grows by one entry. False when a buffer
// ends further back (it was replaced meanwhile), index is out of range, or
// there is no memory.
bool holdSample(Samples& samples, std::int32_t index, std::int32_t bufferSize);

// Sets room aside for `count` samples without touching the memory, so that a
// reader that can tell how many are coming grows the buffers without copying.
void reserveSamples(Samples& samples, std::int32_t count);

// Drops the samples from index on, as a new log file of the run starts at 1.
void truncateSampleBuffers(Samples& samples, std::int32_t index);

} // namespace zrm
