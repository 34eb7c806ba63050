#pragma once

#include <string_view>

namespace platform {

// True when `a` and `b` are equal, in a time that does not depend on where they differ.
bool EqualInConstantTime(std::string_view a, std::string_view b);

}  // namespace platform
