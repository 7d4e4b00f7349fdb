#pragma once

#include <cstdint>
#include <string>

namespace zrm {

class IniFile;
struct State;

// Upper bound of vFileSize and so of BufferSize. The four sample buffers grow
// to at most this length: 10 million samples take about 230 MB, which a
// desktop of today can spare without swapping.
inline constexpr std::int32_t kMaxBufferSize = 10'000'000;

// BufferSize when vFileSize is missing or below 1.
inline constexpr std::int32_t kDefaultBufferSize = 1000;

// A requested buffer length made usable: below 1 gives kDefaultBufferSize,
// above kMaxBufferSize gives kMaxBufferSize, so a hand-edited or pasted size
// can neither disable recording nor exhaust memory.
std::int32_t boundedBufferSize(std::int64_t requested);

// Fills a freshly created state record for the program in programFolder (the
// folder of ZRM.ini, ZRM.inf and data/): builds the thermocouple table, fixes
// the settings file's path and section, loads the unit, option, limit and file
// size settings and sets the derived and initial values. Writes nothing and
// reports nothing: a missing file or key gives its default.
void initialiseState(State& state, const std::string& programFolder);

// The settings part of initialiseState: the unit, option, limit and file size
// keys read from ini, then the values derived from them and the initial
// view settings.
void readStartupSettings(State& state, const IniFile& ini);

} // namespace zrm
