#include "tests/support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

CTempFolder::CTempFolder() {
  // A random name that nobody has taken: create_directory makes it only where nothing is.
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 35);
  const auto temporary = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "kestrane-test-";
    for (int i = 0; i < 8; ++i) {
      name += kDigits[digit(random)];
    }
    std::error_code failed;
    if (std::filesystem::create_directory(temporary / name, failed)) {
      std::filesystem::permissions(temporary / name, std::filesystem::perms::owner_all, failed);
      m_path = temporary / name;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

CTempFolder::~CTempFolder() {
  std::error_code ignored;
  // Tests make folders read-only; give the owner its rights back so that all can go.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(m_path, ignored);
}

std::string CTempFolder::Slashed() const {
  return Utf8Text(m_path) + static_cast<char>(std::filesystem::path::preferred_separator);
}

std::filesystem::path CTempFolder::Write(const std::string& name, std::string_view bytes) const {
  auto path = m_path / Utf8Path(name);
  WriteFileBytes(path, bytes);
  return path;
}

std::string CTempFolder::Read(const std::string& name) const {
  return ReadFileBytes(m_path / Utf8Path(name));
}

std::filesystem::path Utf8Path(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Utf8Text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(Utf8Text(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!stream) {
    throw std::runtime_error("cannot write " + Utf8Text(path));
  }
}

std::string WaitForFileBytes(const std::filesystem::path& path) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ReadFileBytes(path);
}
