#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// What the tests write and expect of task files and reports (UTF-8 text).

// A task file as a writer for the downloader produces it.
std::string TaskXml(const std::string& guid, const std::string& to, const std::string& from,
                    const std::string& name);

enum class ExpectedStatus { Loading, Done, Error };

// Checks that `report` is the six-line report with these values, its update time within the
// last minute.
void ExpectReport(const std::string& report, const std::string& guid, ExpectedStatus status,
                  const std::string& errorText, std::int64_t loaded, std::int64_t total);

// `size` bytes that differ from chunk to chunk, so that a misplaced piece shows.
std::string PatternBytes(std::size_t size);

// True when the two files hold the same bytes; read in blocks, so large files stay cheap.
bool SameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b);
