#include "http/response_head.h"

#include "http/http_fields.h"
#include "platform/ascii_text.h"

namespace http {

namespace {

// A line without its end: LF, or CRLF. A CR elsewhere is part of the line.
std::string_view WithoutLineEnd(std::string_view line) {
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
  }
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

// HTTP's optional white space around a value: spaces and tabs only.
std::string_view WithoutBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The last of the comma-separated codings of a Transfer-Encoding value list.
std::string_view LastCoding(const std::vector<std::string>& values) {
  std::string_view last = values.back();
  const std::size_t comma = last.rfind(',');
  return WithoutBlanks(comma == std::string_view::npos ? last : last.substr(comma + 1));
}

}  // namespace

std::optional<CStatusLine> ParseStatusLine(std::string_view line) {
  line = WithoutLineEnd(line);
  // "HTTP/", then the version: digits and dots only, so that no field line ("HTTP/x: 200 OK")
  // passes for a status line.
  const std::size_t space = line.find(' ');
  if (line.substr(0, 5) != "HTTP/" || space == std::string_view::npos || space == 5 ||
      line.substr(5, space - 5).find_first_not_of("0123456789.") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view rest = line.substr(space + 1);
  // Three digits, the first not 0: no status is below 100.
  if (rest.size() < 3 || rest[0] < '1' || rest[0] > '9' || !IsDigit(rest[1]) || !IsDigit(rest[2]) ||
      (rest.size() > 3 && rest[3] != ' ')) {
    return std::nullopt;
  }
  CStatusLine status;
  status.m_status = (rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0');
  if (rest.size() > 3) {
    status.m_reason = std::string(rest.substr(4));
  }
  return status;
}

std::optional<std::pair<std::string, std::string>> ParseHeaderField(std::string_view line) {
  line = WithoutLineEnd(line);
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return std::nullopt;
  }
  return std::pair{std::string(line.substr(0, colon)),
                   std::string(WithoutBlanks(line.substr(colon + 1)))};
}

void CResponseHead::TakeLine(std::string_view line) {
  if (auto status = ParseStatusLine(line)) {
    m_status = status->m_status;
    m_reason = std::move(status->m_reason);
    m_fields.clear();
  } else if (auto field = ParseHeaderField(line)) {
    m_fields.push_back(std::move(*field));
  }
}

std::vector<std::string> CResponseHead::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [fieldName, value] : m_fields) {
    if (platform::EqualsIgnoringAsciiCase(fieldName, name)) {
      values.push_back(value);
    }
  }
  return values;
}

CResponseHead ParseResponseHead(std::string_view text) {
  CResponseHead head;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    head.TakeLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return head;
}

BodyFraming FramingOf(const CResponseHead& head, std::string_view method) {
  if (method == "HEAD" || (head.m_status >= 100 && head.m_status < 200) || head.m_status == 204 ||
      head.m_status == 304) {
    return BodyFraming::None;
  }
  // A transfer coding outranks any Content-Length; one whose last coding is not chunked ends
  // with the connection.
  if (const auto codings = head.Values("Transfer-Encoding"); !codings.empty()) {
    return platform::EqualsIgnoringAsciiCase(LastCoding(codings), "chunked")
               ? BodyFraming::Chunked
               : BodyFraming::UntilClose;
  }
  return AnnouncedContentLength(head.Values("Content-Length")).Length() ? BodyFraming::Length
                                                                        : BodyFraming::UntilClose;
}

}  // namespace http
