#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace zrm {

// The lines of a log file, read in large blocks without copying. A line
// longer than the buffer is damaged anyway (records are some fifty
// characters long): it is skipped without being held in memory.
class LineReader {
  public:
    enum class Kind { None, Line, Overlong };

    // Reads `file`, which it closes at the end, through a buffer of
    // bufferBytes.
    LineReader(std::FILE* file, std::size_t bufferBytes);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its line end (LF, CR LF or CR alone); valid until
    // the next call. None at the end of the file or after a read error.
    Kind next(std::string_view& line);

    // The errno of a failed read, 0 when none failed.
    int error() const { return m_error; }
    // Bytes taken from the file so far, skipped lines included.
    std::uintmax_t consumed() const { return m_consumed; }

  private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Bytes from m_begin to the first CR or LF, or to m_end.
    std::size_t lineLength();

    std::FILE* m_file;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0, m_end = 0; // unread bytes of m_buffer
    bool m_eof = false;
    bool m_discarding = false;    // inside a line too long for the buffer
    bool m_afterCr = false;       // a line ended with the last byte read, a CR: skip an LF next
    std::size_t m_lf = kNone;     // index of the next LF once found
    std::size_t m_lfSearched = 0; // no LF before here but at m_lf
    std::uintmax_t m_consumed = 0;
    int m_error = 0;
};

} // namespace zrm
