#pragma once

#include <cstdint>
#include <string>

namespace zrm {

class IniFile;
struct Settings;
struct AppContext;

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

// Fills a freshly created context for the program in programFolder (the
// folder of ZRM.ini, ZRM.inf and data/): fixes
// the settings file's path and section, loads the unit, option, limit and file
// size settings and the values derived from them. Writes nothing and reports
// nothing: a missing file or key gives its default.
void initialiseContext(AppContext& context, const std::string& programFolder);

// The settings part of initialiseContext: the unit, option, limit and file
// size keys read from ini, then the values derived from them.
void readStartupSettings(Settings& settings, const IniFile& ini);

} // namespace zrm
