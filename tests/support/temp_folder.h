#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class CTempFolder {
 public:
  CTempFolder();
  ~CTempFolder();
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The folder as the programs write paths: UTF-8 here (ASCII in practice), ending with the
  // system's separator.
  std::string Slashed() const;

  std::filesystem::path Write(const std::string& name, std::string_view bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path m_path;
};

// The path of the UTF-8 text `name`, and the UTF-8 text of `path`, whatever the system's own
// narrow encoding (Windows' is its ANSI code page).
std::filesystem::path Utf8Path(std::string_view name);
std::string Utf8Text(const std::filesystem::path& path);

// The names in `folder` (UTF-8), sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

// The bytes of a file, or the empty string when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// The bytes of a file that another process is to create, once it exists; "" when it has not
// appeared within 10 seconds. The writer must make it appear complete (write elsewhere, rename).
std::string WaitForFileBytes(const std::filesystem::path& path);
