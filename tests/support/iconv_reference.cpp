#include "tests/support/iconv_reference.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace {

// One descriptor per pair and thread: opening one costs far more than a short conversion.
iconv_t DescriptorFor(const char* fromSet, const char* toSet) {
  struct CEntry {
    CEntry(const char* from, const char* to)
        : m_from(from), m_to(to), m_descriptor(iconv_open(to, from)) {}
    CEntry(const CEntry&) = delete;
    CEntry& operator=(const CEntry&) = delete;
    ~CEntry() {
      if (m_descriptor != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(m_descriptor);
      }
    }
    std::string m_from;
    std::string m_to;
    iconv_t m_descriptor;
  };
  thread_local std::deque<CEntry> entries;
  for (const auto& entry : entries) {
    if (entry.m_from == fromSet && entry.m_to == toSet) {
      iconv(entry.m_descriptor, nullptr, nullptr, nullptr, nullptr);
      return entry.m_descriptor;
    }
  }
  const CEntry& entry = entries.emplace_back(fromSet, toSet);
  if (entry.m_descriptor == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert ") + fromSet + " to " + toSet);
  }
  return entry.m_descriptor;
}

std::size_t Utf8SequenceLength(const char* at, std::size_t left) {
  const auto lead = static_cast<unsigned char>(*at);
  std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
  if (length > left) {
    return 1;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(at[i]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return length;
}

// Whether the `left` bytes at `at`, which iconv found cut off by the end, are the start of some
// character: iconv says so for a start that no continuation can complete ("\xE0\x80") as well.
// A second byte decides, so a start that has one is completed with the lowest continuation bytes,
// and a lead byte alone with each second byte that some lead byte needs.
bool StartsSomeCharacter(const char* at, std::size_t left) {
  // Into a set that has every character, so that only the UTF-8 counts.
  iconv_t descriptor = DescriptorFor("UTF-8", "UTF-32LE");
  for (const char* second : {"\x80", "\x90", "\xA0"}) {
    std::string completed(at, left);
    if (left == 1) {
      completed += second;
    }
    completed.append(4, '\x80');
    char* in = completed.data();
    std::size_t inLeft = completed.size();
    char output[64];
    char* out = output;
    std::size_t outLeft = sizeof output;
    // Past the start's own bytes is as far as a completed character reaches.
    iconv(descriptor, &in, &inLeft, &out, &outLeft);
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    if (in > completed.data() + left) {
      return true;
    }
  }
  return false;
}

// Where the next tag character (U+E0000 to U+E007F) starts in UTF-8 text, or its end.
const char* NextTagCharacter(const char* at, const char* end) {
  for (; end - at >= 4; ++at) {
    if (at[0] == '\xF3' && at[1] == '\xA0' && (at[2] == '\x80' || at[2] == '\x81')) {
      return at;
    }
  }
  return end;
}

}  // namespace

CIconvResults ConvertWithIconv(std::string_view text, const char* fromSet, const char* toSet) {
  text = text.substr(0, text.find('\0'));
  iconv_t descriptor = DescriptorFor(fromSet, toSet);
  const bool fromUtf8 = std::strcmp(fromSet, "UTF-8") == 0;
  CIconvResults results;
  bool stopped = false;
  std::string output(text.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (true) {
    char* out = output.data();
    std::size_t outLeft = output.size();
    // glibc drops the tag characters in silence, where the code pages have always treated them
    // as characters they lack: iconv sees the text only up to the next one.
    const char* tag = fromUtf8 ? NextTagCharacter(in, in + inLeft) : in + inLeft;
    std::size_t before = tag - in;
    const std::size_t after = inLeft - before;
    std::size_t result = iconv(descriptor, &in, &before, &out, &outLeft);
    int error = errno;
    inLeft = before + after;
    if (result != static_cast<std::size_t>(-1) && after > 0) {
      result = static_cast<std::size_t>(-1);
      error = EILSEQ;
    }
    results.m_replaced.append(output.data(), output.size() - outLeft);
    if (result != static_cast<std::size_t>(-1)) {
      break;
    }
    if (error == E2BIG) {
      std::abort();  // four bytes per input byte always suffice for these sets
    }
    if (!stopped) {
      results.m_stopped = results.m_replaced;
      stopped = true;
    }
    results.m_replaced += '?';
    if (error == EINVAL && StartsSomeCharacter(in, inLeft)) {
      break;  // one character cut off by the end
    }
    const std::size_t skipped = fromUtf8 ? Utf8SequenceLength(in, inLeft) : 1;
    in += skipped;
    inLeft -= skipped;
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  }
  if (!stopped) {
    results.m_stopped = results.m_replaced;
  }
  return results;
}
