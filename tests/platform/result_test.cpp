#include "platform/result.h"

#include <gtest/gtest.h>

#include <cerrno>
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
      // The project's words for its code, which Windows' C library lacks for the socket codes.
      {CError::System(ECONNREFUSED, "connect"), "connect: Connection refused"},
      {CError::System(EACCES), "system: Permission denied"},
      {library, "libcurl: Couldn't connect to server"},
      {loading, "dlopen \"libcurl.so.4\": libcurl: libcurl cannot be loaded"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.m_error.Describe(), c.m_described);
  }
}

TEST(CError, TheCodesTheProjectReportsReadTheSameOnEverySystem) {
  // Each errno value that the platform layer, the HTTP client or the ZIP kit reports, with the
  // words a log shows for it on Linux and on Windows alike (a C run time's strerror differs:
  // Windows' says "Unknown error" for ENOTSUP, ENODATA and EWOULDBLOCK).
  const struct {
    int m_code;
    const char* m_name;
    const char* m_text;
  } kCases[] = {
      {EPERM, "EPERM", "Operation not permitted"},
      {ENOENT, "ENOENT", "No such file or directory"},
      {EINTR, "EINTR", "Interrupted system call"},
      {EIO, "EIO", "Input/output error"},
      {ENXIO, "ENXIO", "No such device or address"},
      {ENOEXEC, "ENOEXEC", "Exec format error"},
      {EBADF, "EBADF", "Bad file descriptor"},
      {EAGAIN, "EAGAIN", "Resource temporarily unavailable"},
      {EWOULDBLOCK, "EWOULDBLOCK", "Resource temporarily unavailable"},
      {ENOMEM, "ENOMEM", "Cannot allocate memory"},
      {EACCES, "EACCES", "Permission denied"},
      {EBUSY, "EBUSY", "Device or resource busy"},
      {EEXIST, "EEXIST", "File exists"},
      {EXDEV, "EXDEV", "Invalid cross-device link"},
      {ENOTDIR, "ENOTDIR", "Not a directory"},
      {EISDIR, "EISDIR", "Is a directory"},
      {EINVAL, "EINVAL", "Invalid argument"},
      {EMFILE, "EMFILE", "Too many open files"},
      {EFBIG, "EFBIG", "File too large"},
      {ENOSPC, "ENOSPC", "No space left on device"},
      {EPIPE, "EPIPE", "Broken pipe"},
      {ERANGE, "ERANGE", "Numerical result out of range"},
      {ENAMETOOLONG, "ENAMETOOLONG", "File name too long"},
      {ENOLCK, "ENOLCK", "No locks available"},
      {ENOSYS, "ENOSYS", "Function not implemented"},
      {ENOTEMPTY, "ENOTEMPTY", "Directory not empty"},
      {ELOOP, "ELOOP", "Too many levels of symbolic links"},
      {ENODATA, "ENODATA", "No data available"},
      {EPROTO, "EPROTO", "Protocol error"},
      {ENOTSUP, "ENOTSUP", "Operation not supported"},
      {EOPNOTSUPP, "EOPNOTSUPP", "Operation not supported"},
      {ECONNRESET, "ECONNRESET", "Connection reset by peer"},
      {ETIMEDOUT, "ETIMEDOUT", "Connection timed out"},
      {ECONNREFUSED, "ECONNREFUSED", "Connection refused"},
      {EHOSTUNREACH, "EHOSTUNREACH", "No route to host"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CError::System(c.m_code, "call").Describe(), std::string("call: ") + c.m_text)
        << c.m_name;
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
