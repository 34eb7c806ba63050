#pragma once

#include <string>
#include <string_view>

// What the pickers hand to page script, from the chooser's UTF-8 file name: windows-1251, with
// "?" for what that code page lacks; the empty string when the user cancelled (an empty name).

// A folder always ends with "/"; the root "/" stays as it is.
std::string FolderPickerResult(std::string_view utf8Folder);
// A file is its full path, unchanged apart from the conversion.
std::string FilePickerResult(std::string_view utf8File);
