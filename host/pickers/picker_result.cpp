#include "host/pickers/picker_result.h"

#include "platform/code_page.h"

std::string FolderPickerResult(std::string_view utf8Folder) {
  std::string folder = platform::Utf8ToAnsi(utf8Folder);
  if (!folder.empty() && folder.back() != '/') {
    folder += '/';
  }
  return folder;
}

std::string FilePickerResult(std::string_view utf8File) {
  return platform::Utf8ToAnsi(utf8File);
}
