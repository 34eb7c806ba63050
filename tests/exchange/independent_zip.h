#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// ZIP archives made and read by tools independent of the programs: Python's zipfile and
// Info-ZIP's zip and unzip.

// An Info-ZIP Unicode Path field (0x7075) to add to an entry's extra field.
struct CUnicodePathField {
  std::string m_utf8Name;
  int m_version = 1;
  std::optional<std::string> m_crcOf = {};  // the bytes its CRC-32 is of; the stored name if unset
};

struct CIndependentEntry {
  std::string m_name;  // stored bytes
  std::string m_data;
  int m_method = 8;     // 0 stored, 8 Deflate
  bool m_utf8 = false;  // store the name as UTF-8 with flag bit 11
  std::string m_comment = {};
  std::string m_extra = {};  // the extra field, local and central, as given
  std::optional<CUnicodePathField> m_unicodePath = {};  // added after m_extra
};

// Writes a new archive with zipfile.
void MakeArchive(const std::filesystem::path& path, const std::vector<CIndependentEntry>& entries,
                 const std::string& comment = {});
// The same as a stream that cannot seek back: every entry has a data descriptor (flag bit 3).
void MakeStreamedArchive(const std::filesystem::path& path,
                         const std::vector<CIndependentEntry>& entries);

struct CListedEntry {
  std::string m_name;  // stored bytes
  int m_flags = 0;
  int m_method = 0;
  unsigned m_externalAttributes = 0;
  int m_createSystem = 0;
  std::vector<int> m_dateTime;  // year, month, day, hour, minute, second
  unsigned m_crc = 0;
  std::string m_data;
  std::string m_comment;
  // The UTF-8 name of the central header's Unicode Path field, when it is sound.
  std::optional<std::string> m_unicodePath;
};

struct CListing {
  bool m_read = false;      // zipfile could open the archive
  bool m_crcsPass = false;  // every entry's data passes its CRC check
  std::string m_comment;
  std::vector<CListedEntry> m_entries;
};

// Reads an archive with zipfile.
CListing ListArchive(const std::filesystem::path& path);

// Info-ZIP's "unzip -l" under a UTF-8 locale: its listing as text.
std::string UnzipListing(const std::filesystem::path& path);

// Info-ZIP's "zipinfo" (unzip -Z) of the entries `names` (all when empty): one line per entry with
// its mode as the system that made it reads it, version, system, size, method, time and name.
std::string ZipinfoListing(const std::filesystem::path& path,
                           const std::vector<std::string>& names = {});

// Info-ZIP's "unzip -t -qq": what it says on standard output.
std::string UnzipTestListing(const std::filesystem::path& path);

// Info-ZIP's "unzip -t": true when it finds the archive and every entry sound.
bool UnzipTestPasses(const std::filesystem::path& path, const std::string& password = {});

// Info-ZIP's zip: an archive of the files `names` of `folder`, stored (-0) or deflated.
void MakeArchiveWithZip(const std::filesystem::path& path, const std::filesystem::path& folder,
                        const std::vector<std::string>& names, bool store);
// The same with one file, encrypted with a password.
void MakeEncryptedArchiveWithZip(const std::filesystem::path& path,
                                 const std::filesystem::path& folder, const std::string& name);

// The names of a listing's entries, in order.
std::vector<std::string> Names(const CListing& listing);
