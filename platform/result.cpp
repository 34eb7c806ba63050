#include "platform/result.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

struct CErrnoText {
  int m_code;
  const char* m_text;
};

// The words for the errno values that the project reports, on every system: a C run time's
// strerror words them its own way (Windows' says "Unknown error" for ENOTSUP, ENODATA,
// EWOULDBLOCK, ELOOP and the socket codes), and the same failure should read the same wherever
// it happens. The texts are the GNU C library's. Where two names share a value (EAGAIN and
// EWOULDBLOCK, ENOTSUP and EOPNOTSUPP on Linux) the first row serves both, with the same words.
constexpr CErrnoText kErrnoTexts[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EINTR, "Interrupted system call"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {ENOEXEC, "Exec format error"},
    {EBADF, "Bad file descriptor"},
    {EAGAIN, "Resource temporarily unavailable"},
    {EWOULDBLOCK, "Resource temporarily unavailable"},
    {ENOMEM, "Cannot allocate memory"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {EMFILE, "Too many open files"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {EPIPE, "Broken pipe"},
    {ERANGE, "Numerical result out of range"},
    {ENAMETOOLONG, "File name too long"},
    {ENOLCK, "No locks available"},
    {ENOSYS, "Function not implemented"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {ENODATA, "No data available"},
    {EPROTO, "Protocol error"},
    {ENOTSUP, "Operation not supported"},
    {EOPNOTSUPP, "Operation not supported"},
    {ECONNRESET, "Connection reset by peer"},
    {ETIMEDOUT, "Connection timed out"},
    {ECONNREFUSED, "Connection refused"},
    {EHOSTUNREACH, "No route to host"},
#ifdef ELIBACC
    // The one code here that only POSIX defines: the crypto library that dlopen cannot load.
    {ELIBACC, "Can not access a needed shared library"},
#endif
};

// The words for `code`: the table's, or the C run time's for a code the project never reports
// itself (one a Linux call gave, such as EROFS).
std::string ErrnoText(int code) {
  for (const CErrnoText& entry : kErrnoTexts) {
    if (entry.m_code == code) {
      return entry.m_text;
    }
  }
  return std::strerror(code);
}

}  // namespace

CError CError::FromErrno(const char* operation, std::string subject) {
  return System(errno, operation, std::move(subject));
}

std::string CError::Describe() const {
  const std::string words = m_detail.empty() ? ErrnoText(m_code) : m_detail;
  if (m_operation == nullptr) {
    return m_detail.empty() ? "system: " + words : words;
  }
  std::string described = m_operation;
  if (!m_subject.empty()) {
    described += " \"" + m_subject + "\"";
  }
  return described + ": " + words;
}

void AbortOnMissingValue(const CError& error) {
  std::fprintf(stderr, "the value of a failed result was read: %s\n", error.Describe().c_str());
  std::abort();
}

void AbortOnMissingValue() {
  std::fprintf(stderr, "the value of a failed result was read\n");
  std::abort();
}

}  // namespace platform
