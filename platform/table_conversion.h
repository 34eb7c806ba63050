#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"

// The conversions between UTF-8 and the one-byte code pages the programs use (windows-1251 and
// IBM 866), by the programs' own tables (platform/code_page_tables.h): one step per byte,
// whatever the text holds, and the same on every system.
namespace platform {

// `text` from `fromSet` to `toSet` (the names of code_page.h, case-blind). Nullopt when either
// set is not UTF-8 or one of the code pages above.
std::optional<std::string> ConvertByTable(std::string_view text, const char* fromSet,
                                          const char* toSet, Unconvertible unconvertible);

}  // namespace platform
