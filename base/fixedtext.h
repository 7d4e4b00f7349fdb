#pragma once

#include "base/trim.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zrm {

// A text field of exactly N characters: assignment cuts a longer value and pads
// a shorter one with blanks, so readers trim where they need the bare text.
template <std::size_t N> class FixedText {
  public:
    FixedText() { m_text.fill(' '); }
    FixedText(std::string_view value) { assign(value); }

    FixedText& operator=(std::string_view value) {
        assign(value);
        return *this;
    }

    std::string_view str() const { return {m_text.data(), N}; }
    std::string trimmed() const { return std::string(trimSpaces(str())); }
    static constexpr std::size_t size() { return N; }

    bool operator==(const FixedText&) const = default;

  private:
    void assign(std::string_view value) {
        value = value.substr(0, N);
        std::copy(value.begin(), value.end(), m_text.begin());
        std::fill(m_text.begin() + value.size(), m_text.end(), ' ');
    }

    // Plain characters, no heap: the sample buffers hold millions of these.
    std::array<char, N> m_text;
};

} // namespace zrm
