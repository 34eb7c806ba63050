/*
 * Helpers for the downloader tests: they build task files, compare a report with the expected
 * text, and make and compare file contents. The contents are the same in each run, so a test can
 * produce the expected bytes again instead of storing them.
 */
#include "tests/downloader/task_files.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

// Values go in unescaped, so a test can place brackets, entities or raw markers in them.
std::string TaskXml(const std::string& guid, const std::string& to, const std::string& from,
                    const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TASK guid=\"" + guid +
         "\">\n  <TO><![CDATA[" + to + "]]></TO>\n  <FROM><![CDATA[" + from +
         "]]></FROM>\n  <NAME><![CDATA[" + name + "]]></NAME>\n</TASK>\n";
}

// The stamp is cut out of the report, checked, and put into the expected text, so the final
// comparison covers the whole report. A failed ASSERT leaves only this function; the calling test
// goes on.
void ExpectReport(const std::string& report, const std::string& guid, ExpectedStatus status,
                  const std::string& errorText, std::int64_t loaded, std::int64_t total) {
  // The time stamp is checked against the clock; the rest of the report byte for byte.
  constexpr std::string_view kUpdate = "update=\"";
  const std::size_t start = report.find(kUpdate);
  ASSERT_NE(start, std::string::npos) << report;
  const std::size_t end = report.find('"', start + kUpdate.size());
  ASSERT_NE(end, std::string::npos) << report;
  const std::string stamp = report.substr(start + kUpdate.size(), end - start - kUpdate.size());
  long long update = 0;
  ASSERT_NO_THROW(update = std::stoll(stamp)) << report;
  // stoll also accepts "+7", "007" or "7x"; printing the number again gives "7" and exposes them.
  EXPECT_EQ(std::to_string(update), stamp) << "a signed decimal number, nothing more";
  long long now = static_cast<long long>(std::time(nullptr));
  EXPECT_LE(update, now);
  // Allows a minute between the writing of the report and this check.
  EXPECT_GE(update, now - 60);
  const char* name = status == ExpectedStatus::Loading ? "LOADING"
                     : status == ExpectedStatus::Done  ? "DONE"
                                                       : "ERROR";
  std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n  <REPORT guid=\"" + guid +
                         "\" update=\"" + stamp + "\"> \n    <STATUS cname=\"" + name +
                         "\"><![CDATA[" + errorText + "]]></STATUS>\n    <BYTES_LOADED>" +
                         std::to_string(loaded) + "</BYTES_LOADED>\n    <BYTES_TOTAL>" +
                         std::to_string(total) + "</BYTES_TOTAL>\n  </REPORT>\n";
  EXPECT_EQ(report, expected);
}

// A shorter result is the beginning of a longer one, since size affects only where the sequence
// stops.
std::string PatternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  // The start must not be zero: shifts and xors would then yield zeros forever.
  std::uint32_t state = 2463534242u;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

// False when either file cannot be opened, even if both are missing.
bool SameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::ifstream first(a, std::ios::binary);
  std::ifstream second(b, std::ios::binary);
  if (!first || !second) {
    return false;
  }
  std::string blockA(1 << 20, '\0');
  std::string blockB(1 << 20, '\0');
  while (true) {
    first.read(blockA.data(), static_cast<std::streamsize>(blockA.size()));
    second.read(blockB.data(), static_cast<std::streamsize>(blockB.size()));
    // Only the bytes just read are compared, as a short last block leaves older data behind it in
    // the buffer. Two equal files of 1.5 MiB take three rounds: 1 MiB, 0.5 MiB, then 0, which ends
    // the loop.
    if (first.gcount() != second.gcount() ||
        blockA.compare(0, static_cast<std::size_t>(first.gcount()), blockB, 0,
                       static_cast<std::size_t>(second.gcount())) != 0) {
      return false;
    }
    if (first.gcount() == 0) {
      return true;
    }
  }
}
