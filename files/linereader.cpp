#include "files/linereader.h"

#include <cerrno>
#include <cstring>

namespace zrm {

LineReader::LineReader(std::FILE* file, std::size_t bufferBytes)
    : m_file(file), m_buffer(bufferBytes) {}

LineReader::~LineReader() {
    std::fclose(m_file);
}

LineReader::Kind LineReader::next(std::string_view& line) {
    for (;;) {
        const char* start = m_buffer.data() + m_begin;
        const std::size_t available = m_end - m_begin;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
        if (newline || (m_eof && (available > 0 || m_discarding))) {
            const std::size_t length =
                newline ? static_cast<std::size_t>(newline - start) : available;
            const std::size_t taken = newline ? length + 1 : length;
            m_begin += taken;
            m_consumed += taken;
            if (m_discarding) {
                m_discarding = false;
                return Kind::Overlong;
            }
            line = std::string_view(start, length);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            return Kind::Line;
        }
        if (m_eof)
            return Kind::None;
        if (m_begin == 0 && m_end == m_buffer.size()) {
            // A whole buffer without a line end: drop it and skip to the next one.
            m_discarding = true;
            m_consumed += m_end;
            m_end = 0;
        } else if (m_begin > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, available);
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
