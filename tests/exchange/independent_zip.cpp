#include "tests/exchange/independent_zip.h"

#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "tests/support/child_process.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// RunChild takes a program's path, so a tool is looked up where the shell would find it.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= folders.size();) {
    std::size_t colon = std::min(folders.find(':', at), folders.size());
    auto candidate = std::filesystem::path(folders.substr(at, colon - at)) / program;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate.string();
    }
    at = colon + 1;
  }
  return program;
}

std::string ToolPath() {
  return std::string(KESTRANE_SOURCE_DIR) + "/tests/exchange/zip_tool.py";
}

}  // namespace

namespace {

void Make(const std::filesystem::path& path, const std::vector<CIndependentEntry>& entries,
          const std::string& comment, bool streamed) {
  nlohmann::json spec{
      {"comment_hex", Hex(comment)}, {"entries", nlohmann::json::array()}, {"streamed", streamed}};
  for (const auto& entry : entries) {
    nlohmann::json item{{"name_hex", Hex(entry.m_name)},
                        {"data_hex", Hex(entry.m_data)},
                        {"method", entry.m_method},
                        {"utf8", entry.m_utf8},
                        {"comment_hex", Hex(entry.m_comment)},
                        {"extra_hex", Hex(entry.m_extra)}};
    if (const auto& field = entry.m_unicodePath) {
      item["unicode_path"] = {{"name_hex", Hex(field->m_utf8Name)}, {"version", field->m_version}};
      if (field->m_crcOf) {
        item["unicode_path"]["crc_of_hex"] = Hex(*field->m_crcOf);
      }
    }
    spec["entries"].push_back(std::move(item));
  }
  RunChild({OnPath("python3"), ToolPath(), "make", path.string()}, spec.dump());
}

}  // namespace

void MakeArchive(const std::filesystem::path& path, const std::vector<CIndependentEntry>& entries,
                 const std::string& comment) {
  Make(path, entries, comment, false);
}

void MakeStreamedArchive(const std::filesystem::path& path,
                         const std::vector<CIndependentEntry>& entries) {
  Make(path, entries, {}, true);
}

CListing ListArchive(const std::filesystem::path& path) {
  CListing listing;
  auto result = RunChild({OnPath("python3"), ToolPath(), "list", path.string()}, "");
  if (result.m_exitStatus != 0) {
    return listing;
  }
  auto json = nlohmann::json::parse(result.m_output);
  listing.m_read = true;
  listing.m_crcsPass = json["first_bad"].is_null();
  listing.m_comment = FromHex(json["comment_hex"]);
  for (const auto& item : json["entries"]) {
    CListedEntry entry;
    entry.m_name = FromHex(item["name_hex"]);
    entry.m_flags = item["flag_bits"];
    entry.m_method = item["method"];
    entry.m_externalAttributes = item["external_attr"];
    entry.m_createSystem = item["create_system"];
    entry.m_dateTime = item["date_time"].get<std::vector<int>>();
    entry.m_crc = item["crc"];
    entry.m_data = FromHex(item["data_hex"]);
    entry.m_comment = FromHex(item["comment_hex"]);
    if (!item["unicode_path_hex"].is_null()) {
      entry.m_unicodePath = FromHex(item["unicode_path_hex"]);
    }
    listing.m_entries.push_back(std::move(entry));
  }
  return listing;
}

std::string UnzipListing(const std::filesystem::path& path) {
  return RunChild({OnPath("env"), "LC_ALL=C.UTF-8", OnPath("unzip"), "-l", path.string()}, "")
      .m_output;
}

std::string ZipinfoListing(const std::filesystem::path& path,
                           const std::vector<std::string>& names) {
  std::vector<std::string> argv = {OnPath("zipinfo"), path.string()};
  argv.insert(argv.end(), names.begin(), names.end());
  return RunChild(argv, "").m_output;
}

std::string UnzipTestListing(const std::filesystem::path& path) {
  return RunChild({OnPath("unzip"), "-t", "-qq", path.string()}, "").m_output;
}

bool UnzipTestPasses(const std::filesystem::path& path, const std::string& password) {
  std::vector<std::string> argv = {OnPath("unzip"), "-t", "-qq"};
  if (!password.empty()) {
    argv.insert(argv.end(), {"-P", password});
  }
  argv.push_back(path.string());
  return RunChild(argv, "").m_exitStatus == 0;
}

std::vector<std::string> Names(const CListing& listing) {
  std::vector<std::string> names;
  for (const auto& entry : listing.m_entries) {
    names.push_back(entry.m_name);
  }
  return names;
}

void MakeArchiveWithZip(const std::filesystem::path& path, const std::filesystem::path& folder,
                        const std::vector<std::string>& names, bool store) {
  std::vector<std::string> argv = {OnPath("zip"), "-q", "-X", store ? "-0" : "-6", path.string()};
  argv.insert(argv.end(), names.begin(), names.end());
  RunChild(argv, "", folder.string());
}

void MakeEncryptedArchiveWithZip(const std::filesystem::path& path,
                                 const std::filesystem::path& folder, const std::string& name) {
  RunChild({OnPath("zip"), "-q", "-X", "-P", "secret", path.string(), name}, "", folder.string());
}
