// The record a partial target keeps of the answer its bytes came from: it belongs to that very
// file, and to no other that later takes its name.
#include "downloader/resume_record.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class ResumeRecordTest : public testing::Test {
 protected:
  platform::CFile Open(const std::string& name) {
    auto file = platform::CFile::OpenForAppending((m_folder.Path() / name).string());
    EXPECT_TRUE(file.has_value());
    return std::move(*file);
  }

  CTempFolder m_folder;
};

TEST_F(ResumeRecordTest, IsKeptReadBackAndForgotten) {
  const CResumeRecord records[] = {
      {"\"etag-1\"", 300000}, {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt}, {"\"Ж\nline\"", 0}};
  m_folder.Write("target.bin", "head");
  platform::CFile target = Open("target.bin");
  EXPECT_EQ(ReadResumeRecord(target), std::nullopt) << "a fresh file keeps none";
  for (const CResumeRecord& record : records) {
    SCOPED_TRACE(record.m_validator);
    ASSERT_TRUE(KeepResumeRecord(target, record).has_value());
    EXPECT_EQ(ReadResumeRecord(target), record);
    EXPECT_EQ(ReadResumeRecord(Open("target.bin")), record) << "through another opening";
  }
  ASSERT_TRUE(ForgetResumeRecord(target).has_value());
  EXPECT_EQ(ReadResumeRecord(target), std::nullopt);
  EXPECT_TRUE(ForgetResumeRecord(target).has_value()) << "forgetting none is no failure";
  EXPECT_EQ(NamesIn(m_folder.Path()), std::vector<std::string>{"target.bin"})
      << "a forgotten record leaves nothing behind";
}

TEST_F(ResumeRecordTest, AFilePutInTheTargetsPlaceHasNoneOfItsRecord) {
  m_folder.Write("target.bin", "head of version 1");
  {
    platform::CFile target = Open("target.bin");
    ASSERT_TRUE(KeepResumeRecord(target, {"\"v1\"", 1000}).has_value());
  }
  // The old file stays elsewhere, so the new one cannot take over what the system knew it by.
  fs::rename(m_folder.Path() / "target.bin", m_folder.Path() / "moved.bin");
  m_folder.Write("target.bin", "something else");
  EXPECT_EQ(ReadResumeRecord(Open("target.bin")), std::nullopt);
}

}  // namespace
