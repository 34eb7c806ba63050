#include "platform/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using platform::CError;
using platform::CResult;

TEST(CError, DescribeNamesTheCallItsSubjectAndTheLibrarysWords) {
  // A layer above with words of its own for the cause, with and without a call.
  CError library = CError::System(ECONNREFUSED);
  library.m_detail = "libcurl: Couldn't connect to server";
  CError loading = CError::System(ENOSYS, "dlopen", "libcurl.so.4");
  loading.m_detail = "libcurl: libcurl cannot be loaded";
  const struct {
    CError m_error;
    std::string m_described;
  } kCases[] = {
      {CError::System(ENOENT, "open", "/a b/c.txt"),
       "open \"/a b/c.txt\": No such file or directory"},
      // The C library's own words for its code (Windows' lacks them for the socket codes).
      {CError::System(ECONNREFUSED, "connect"),
       std::string("connect: ") + std::strerror(ECONNREFUSED)},
      {CError::System(EACCES), "system: Permission denied"},
      {library, "libcurl: Couldn't connect to server"},
      {loading, "dlopen \"libcurl.so.4\": libcurl: libcurl cannot be loaded"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.m_error.Describe(), c.m_described);
  }
}

TEST(CError, CausesCompareByCodeAlone) {
  EXPECT_EQ(CError::System(ENOENT, "open", "/a"), CError::System(ENOENT));
  EXPECT_EQ(CError::System(ENOENT, "open", "/a"), CError::System(ENOENT, "stat", "/b"));
  EXPECT_NE(CError::System(ENOENT, "open", "/a"), CError::System(EACCES, "open", "/a"));
  CError described = CError::System(ECONNREFUSED);
  described.m_detail = "libcurl: Couldn't connect to server";
  EXPECT_EQ(described, CError::System(ECONNREFUSED)) << "the words are for the reader";
}

using CResultDeathTest = testing::Test;

TEST_F(CResultDeathTest, ReadingTheValueOfAFailedResultEndsTheProcessWithItsCause) {
  CResult<std::string> failed = CError::System(ENOENT, "open", "/nowhere");
  EXPECT_DEATH((void)failed->size(), "open \"/nowhere\": No such file or directory");
  EXPECT_DEATH((void)*failed, "open \"/nowhere\": No such file or directory");
  const CResult<int> constFailed = CError::System(EIO, "read");
  EXPECT_DEATH((void)*constFailed, "read: Input/output error");
  enum class COtherCause { Refused };
  CResult<int, COtherCause> otherFailed = COtherCause::Refused;
  EXPECT_DEATH((void)*otherFailed, "the value of a failed result was read");
}

}  // namespace
