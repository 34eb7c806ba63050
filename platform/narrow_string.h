#pragma once

#include <string_view>

namespace platform {

// Text that stands for a narrow (zero-terminated) string ends at its first zero byte: a script
// string with U+0000 in it, or a file's bytes read as text, is cut there.
inline std::string_view NarrowString(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace platform
