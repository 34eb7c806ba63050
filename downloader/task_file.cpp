#include "downloader/task_file.h"

#include "common/convert_charset.h"
#include "common/read_whole_file.h"
#include "platform/directory_search.h"
#include "platform/file_system.h"
#include "platform/narrow_string.h"

namespace {

constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// One element value: from its start marker to its end marker, after the last "[" that remains.
// Only the first occurrence of the start marker counts; a missing end marker gives an empty
// value. Returns nullopt when the start marker is missing.
std::optional<std::string> CutElementValue(const std::string& text, std::string_view element) {
  std::string startMarker = "<";
  startMarker.append(element).append("><![CDATA[");
  std::string endMarker = "]]></";
  endMarker.append(element).append(">");
  std::size_t start = text.find(startMarker);
  if (start == std::string::npos || start == 0) {
    return std::nullopt;
  }
  std::string value = text.substr(start);
  std::size_t end = value.find(endMarker);
  if (end == std::string::npos) {
    return std::string();
  }
  value.resize(end);
  // This strips the marker's own "<![CDATA[", and with it anything up to a "[" inside the value.
  return value.substr(value.rfind('[') + 1);
}

std::optional<std::string> CutGuid(const std::string& text) {
  constexpr std::string_view kMarker = "TASK guid=\"";
  std::size_t start = text.find(kMarker);
  if (start == std::string::npos || start == 0) {
    return std::nullopt;
  }
  start += kMarker.size();
  std::size_t end = text.find('"', start);
  return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

}  // namespace

platform::CResult<std::string> FindNextTaskFile(const std::string& taskFolder) {
  auto entries = platform::SearchDirectory(taskFolder, "*.xml");
  if (!entries) {
    return entries.error();
  }
  if (entries->empty() || !entries->front().m_hasArchiveAttribute) {
    return std::string();
  }
  return taskFolder + entries->front().m_name;
}

platform::CResult<std::string> ReadTaskFile(const std::string& path) {
  auto contents = ReadWholeFile(path);
  if (!contents) {
    return contents.error();
  }
  contents->resize(platform::NarrowString(*contents).size());
  return std::move(*contents);
}

std::string TargetNameFromUrl(std::string_view url) {
  const std::size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

bool IsPlainTargetName(std::string_view name) {
  const auto plain = [](std::string_view text) {
    return !text.empty() && text != "." && text != ".." &&
           text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
  };
  std::string decoded;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto hex = [&](std::size_t at) {
      const char c = at < name.size() ? name[at] : 'x';
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    if (name[i] == '%' && hex(i + 1) >= 0 && hex(i + 2) >= 0) {
      decoded += static_cast<char>(hex(i + 1) * 16 + hex(i + 2));
      i += 2;
    } else {
      decoded += name[i];
    }
  }
  return plain(name) && plain(decoded);
}

int ParseTaskFile(std::string_view text, DownloadTask& task) {
  // Conversion stops at the first sequence that is not UTF-8 or has no windows-1251 form; the
  // markers after that point are lost with the rest.
  std::string converted = ConvertCharset(kCharsetUtf8, text, kCharsetWindows1251);
  if (!converted.starts_with(kDeclaration)) {
    return -1;
  }
  auto guid = CutGuid(converted);
  auto to = CutElementValue(converted, "TO");
  auto from = CutElementValue(converted, "FROM");
  auto name = CutElementValue(converted, "NAME");
  if (!guid || !to || !from || !name) {
    return -1;
  }
  task.m_url = *from;
  task.m_targetPath = platform::WithTrailingSeparator(*to) + TargetNameFromUrl(*from);
  task.m_name = *name;
  task.m_guid = *guid;
  return 0;
}
