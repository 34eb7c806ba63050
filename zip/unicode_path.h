#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Info-ZIP Unicode Path extra field (0x7075): an entry name's UTF-8 form beside the name
// stored in another code page. It holds the CRC-32 of the stored name, so a field left behind by
// a tool that renamed the entry without knowing it no longer counts.
namespace zip {

// The whole field, its header included, that gives `utf8Name` to the entry stored as
// `storedName`; empty when it would not fit in an extra field (65,535 bytes).
std::string UnicodePathField(std::string_view storedName, std::string_view utf8Name);

// The UTF-8 name of the first Unicode Path field of the extra field `extra`, when that field is
// of version 1 and bound to `storedName` by its CRC-32; nullopt otherwise.
std::optional<std::string> UnicodePathName(std::string_view extra, std::string_view storedName);

}  // namespace zip
