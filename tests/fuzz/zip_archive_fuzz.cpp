// The archive methods on arbitrary bytes: reading never fails worse than with the empty string,
// and a write either leaves the file exactly as it was or gives an archive that reads the new
// text back beside every entry it had.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/archive_read.h"
#include "exchange/archive_write.h"
#include "tests/fuzz/fuzz_check.h"
#include "zip/unicode_path.h"
#include "zip/zip_reader.h"

namespace {

// One archive file in a fresh folder, both removed when the fuzzer ends.
std::string g_folder;

void RemoveFolder() {
  unlink((g_folder + "/a.zip").c_str());
  rmdir(g_folder.c_str());
}

std::string ArchivePath() {
  if (g_folder.empty()) {
    char folder[] = "/tmp/kestrane-zip-fuzz-XXXXXX";
    g_folder = mkdtemp(folder);
    std::atexit(RemoveFolder);
  }
  return g_folder + "/a.zip";
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<zip::CZipEntry> Entries(const std::string& path) {
  if (auto archive = zip::CZipReader::Open(path, zip::CZipReader::Access::Read)) {
    return archive->Entries();
  }
  return {};
}

std::vector<std::string> Names(const std::vector<zip::CZipEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    names.push_back(entry.m_name);
  }
  return names;
}

// Whether an entry is found as "note.txt": by its Unicode Path field when one is bound to its
// stored name, else by that name; ASCII names compare with A-Z folded, and a name ends at its
// first zero byte as the narrow strings of the programs do.
bool NamesNote(const zip::CZipEntry& entry) {
  std::string name = entry.m_name;
  if (!entry.Utf8Name()) {
    name = zip::UnicodePathName(entry.m_extra, entry.m_name).value_or(name);
  }
  name = name.substr(0, name.find('\0'));
  for (char& c : name) {
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return name == "note.txt";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = ArchivePath();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  FsArchiveRead(path, "note.txt");
  const auto entries = Entries(path);
  FUZZ_CHECK(FileBytes(path) == bytes);

  if (!FsArchiveWrite(path, "note.txt", "fuzz")) {
    FUZZ_CHECK(FileBytes(path) == bytes);
    return 0;
  }
  // Every entry but the replaced one is still there, in its order, and the new one comes last.
  auto after = Names(Entries(path));
  FUZZ_CHECK(!after.empty() && after.back() == "note.txt");
  after.pop_back();
  std::vector<std::string> kept;
  bool replaced = false;
  bool anotherMatches = false;
  for (const auto& entry : entries) {
    if (NamesNote(entry)) {
      anotherMatches = replaced;
      if (!replaced) {
        replaced = true;
        continue;
      }
    }
    kept.push_back(entry.m_name);
  }
  FUZZ_CHECK(after == kept);
  // The first entry of that name is found again, which is the new one unless an older
  // duplicate stands before it.
  FUZZ_CHECK(anotherMatches || FsArchiveRead(path, "NOTE.txt") == "fuzz");
  return 0;
}
