// The task-file parser on arbitrary files: a parse that succeeds fills the whole task, and its
// target path always ends with the URL's last segment; a parse that fails changes nothing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "downloader/task_file.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  DownloadTask task{"previous guid", "http://host/previous", "/previous", "previous"};
  const DownloadTask before = task;
  if (ParseTaskFile(text, task) != 0) {
    FUZZ_CHECK(task.m_guid == before.m_guid && task.m_url == before.m_url &&
               task.m_targetPath == before.m_targetPath && task.m_name == before.m_name);
    return 0;
  }
  std::size_t slash = task.m_url.rfind('/');
  std::string fileName = slash == std::string::npos ? task.m_url : task.m_url.substr(slash + 1);
  FUZZ_CHECK(task.m_targetPath.size() > fileName.size());
  FUZZ_CHECK(task.m_targetPath.compare(task.m_targetPath.size() - fileName.size(), fileName.size(),
                                       fileName) == 0);
  char separator = task.m_targetPath[task.m_targetPath.size() - fileName.size() - 1];
  FUZZ_CHECK(separator == '/' || separator == '\\');
  FUZZ_CHECK(task.m_guid.find('"') == std::string::npos);
  return 0;
}
