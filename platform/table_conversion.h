#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"

// ConvertText's fast path: conversions between UTF-8 and the one-byte code pages the programs use
// (windows-1251 and IBM 866), by tables that iconv fills once: one step per byte, whatever the text
// holds. iconv itself, asked to go on after a character the target set lacks, costs microseconds
// for each such character, which a text made of them turns into a minute.
namespace platform {

// `text` from `fromSet` to `toSet` (names as iconv knows them, case-blind). Nullopt when either
// set is not UTF-8 or one of the one-byte code pages above: the caller then uses iconv.
std::optional<std::string> ConvertByTable(std::string_view text, const char* fromSet,
                                          const char* toSet, Unconvertible unconvertible);

}  // namespace platform
