#include "files/linereader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zrm {

LineReader::LineReader(std::FILE* file, std::size_t bufferBytes)
    : m_file(file), m_buffer(bufferBytes) {}

LineReader::~LineReader() {
    std::fclose(m_file);
}

// A line ends at its first CR or LF. Two searches of the fast library kind
// beat a loop over every byte; where a file has no LF at all, the place up to
// which the buffer holds none is kept, so that it is searched once.
std::size_t LineReader::lineLength() {
    const char* data = m_buffer.data();
    if (m_lf == kNone || m_lf < m_begin) {
        const std::size_t from = std::max(m_begin, m_lfSearched);
        const void* lf = std::memchr(data + from, '\n', m_end - from);
        m_lf = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : kNone;
        m_lfSearched = m_lf == kNone ? m_end : m_lf + 1;
    }
    const std::size_t limit = m_lf == kNone ? m_end : m_lf;
    const void* cr = std::memchr(data + m_begin, '\r', limit - m_begin);
    return (cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : limit) - m_begin;
}

LineReader::Kind LineReader::next(std::string_view& line) {
    for (;;) {
        if (m_begin < m_end || m_eof) {
            if (m_afterCr) {
                m_afterCr = false;
                if (m_begin < m_end && m_buffer[m_begin] == '\n') {
                    ++m_begin;
                    ++m_consumed;
                }
            }
            const char* start = m_buffer.data() + m_begin;
            const std::size_t available = m_end - m_begin;
            const std::size_t length = lineLength();
            if (length < available || (m_eof && (available > 0 || m_discarding))) {
                std::size_t taken = length;
                if (length < available) {
                    ++taken;
                    if (start[length] == '\r') {
                        if (length + 1 == available)
                            m_afterCr = true;
                        else if (start[length + 1] == '\n')
                            ++taken;
                    }
                }
                m_begin += taken;
                m_consumed += taken;
                if (m_discarding) {
                    m_discarding = false;
                    return Kind::Overlong;
                }
                line = std::string_view(start, length);
                return Kind::Line;
            }
            if (m_eof)
                return Kind::None;
        }
        const std::size_t available = m_end - m_begin;
        if (m_begin == 0 && m_end == m_buffer.size()) {
            // A whole buffer without a line end: drop it and skip to the next one.
            m_discarding = true;
            m_consumed += m_end;
            m_end = 0;
            m_lfSearched = 0;
        } else if (m_begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, available);
            m_lfSearched -= std::min(m_lfSearched, m_begin);
            m_lf = m_lf != kNone && m_lf >= m_begin ? m_lf - m_begin : kNone;
            m_begin = 0;
            m_end = available;
        }
        const std::size_t got =
            std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
        m_end += got;
        if (got == 0) {
            if (std::ferror(m_file))
                m_error = errno != 0 ? errno : EIO;
            m_eof = true;
        }
    }
}

} // namespace zrm
