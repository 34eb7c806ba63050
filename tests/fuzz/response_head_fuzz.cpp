// The response head parser and the body framing on arbitrary heads, as a server may send them.
// Input: the request's method on the first line, then the head's lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/response_head.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  const std::string_view method = input.substr(0, end);
  const std::string_view text =
      end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  const http::CResponseHead head = http::ParseResponseHead(text);

  // A status, when there is one, has three digits; no line feed stays in the reason.
  FUZZ_CHECK(head.m_status == 0 || (head.m_status >= 100 && head.m_status <= 999));
  FUZZ_CHECK(head.m_reason.find('\n') == std::string::npos);
  std::string again = "HTTP/1.1 " + std::to_string(head.m_status) + " " + head.m_reason + "\r\n";
  for (const auto& [name, value] : head.m_fields) {
    FUZZ_CHECK(!name.empty() && name.find_first_of(":\n") == std::string::npos);
    FUZZ_CHECK(value.find('\n') == std::string::npos);
    FUZZ_CHECK(value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
    FUZZ_CHECK(head.Values(name).size() >= 1);
    again += name + ": " + value + "\r\n";
  }
  // What was read, written out again, reads the same: nothing depends on how it was spelt.
  if (head.m_status != 0) {
    const http::CResponseHead reread = http::ParseResponseHead(again);
    FUZZ_CHECK(reread.m_status == head.m_status && reread.m_reason == head.m_reason);
    FUZZ_CHECK(reread.m_fields == head.m_fields);
    FUZZ_CHECK(http::FramingOf(reread, method) == http::FramingOf(head, method));
  }
  // A body the framing does not bound is never taken as bounded by a length.
  if (head.Values("Content-Length").empty() && head.Values("Transfer-Encoding").empty()) {
    const http::BodyFraming framing = http::FramingOf(head, method);
    FUZZ_CHECK(framing == http::BodyFraming::None || framing == http::BodyFraming::UntilClose);
  }
  return 0;
}
