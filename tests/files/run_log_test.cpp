#include "files/run_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class RunLog : public ::testing::Test {
 protected:
  std::string LogBytes() const { return ReadFileBytes(LogPath()); }
  fs::path LogPath() const { return fs::path(m_host.m_logDir) / m_host.m_logFileName; }

  CTempFolder m_app;
  CHostContext m_host{nullptr, m_app.Slashed()};
};

// Each physical line that starts an entry: "hh:mm:ss", a tab, the text.
constexpr const char* kTimeAndTab = "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\t";

TEST_F(RunLog, EntriesAreTimeTabTextCrLfInCallOrder) {
  const struct {
    std::string m_text;
    std::string m_written;
  } kEntries[] = {
      {"first", "first\r\n"},
      {"50% done %s %n", "50% done %s %n\r\n"},
      {"", "\r\n"},
      {"two\nlines", "two\r\nlines\r\n"},
      {"kept\r\nas is", "kept\r\r\nas is\r\n"},
      {"\xF1\xF2\xF0\xEE\xEA\xE0", "\xF1\xF2\xF0\xEE\xEA\xE0\r\n"},
      {std::string("cut\0here", 8), "cut\r\n"},
  };
  for (const auto& entry : kEntries) {
    WriteLog(m_host, entry.m_text);
  }
  std::string bytes = LogBytes();
  for (const auto& entry : kEntries) {
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_TRUE(std::regex_match(bytes.substr(0, 9), std::regex(kTimeAndTab))) << bytes;
    EXPECT_EQ(bytes.substr(9, entry.m_written.size()), entry.m_written);
    bytes.erase(0, 9 + entry.m_written.size());
  }
  EXPECT_EQ(bytes, "");
}

TEST_F(RunLog, TextIsCutTo2047Bytes) {
  std::string text(3000, 'x');
  text[2046] = 'L';
  text[2047] = 'N';
  WriteLog(m_host, text);
  std::string bytes = LogBytes();
  ASSERT_EQ(bytes.size(), 9 + 2047 + 2u);
  EXPECT_EQ(bytes.substr(9 + 2046), "L\r\n");
}

TEST_F(RunLog, AMissingLogFolderDropsEntriesSilentlyAndLaterOnesAreTriedAgain) {
  fs::remove_all(m_host.m_logDir);
  WriteLog(m_host, "lost");
  EXPECT_FALSE(fs::exists(m_host.m_logDir));
  fs::create_directory(m_host.m_logDir);
  WriteLog(m_host, "kept");
  std::string bytes = LogBytes();
  EXPECT_EQ(bytes.size(), 9 + 6u);
  EXPECT_EQ(bytes.substr(9), "kept\r\n");
}

TEST_F(RunLog, AnUnwritableLogFileIsSkipped) {
  fs::create_directory(LogPath());  // a folder where the file should be
  WriteLog(m_host, "lost");
  EXPECT_TRUE(fs::is_directory(LogPath()));
}

}  // namespace
