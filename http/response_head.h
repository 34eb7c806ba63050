#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The head of an HTTP/1.1 response as both clients read it from its bytes: the status line and
// the header fields, each line with or without its line end. A server is outside input: a line
// that is neither a status line nor a field is passed over, never guessed at.
namespace http {

// "HTTP/1.1 404 Not Found": the three-digit code, and the rest after one space as the reason
// phrase (bytes as sent, possibly empty). Nullopt for any other line.
struct CStatusLine {
  int m_status = 0;
  std::string m_reason;
};
std::optional<CStatusLine> ParseStatusLine(std::string_view line);

// "Name: value": the name as sent and the value without the blanks around it. Nullopt for a line
// without a colon or with an empty name.
std::optional<std::pair<std::string, std::string>> ParseHeaderField(std::string_view line);

// One response head, built line by line.
struct CResponseHead {
  int m_status = 0;
  std::string m_reason;
  // The fields in the order sent.
  std::vector<std::pair<std::string, std::string>> m_fields;

  // A status line starts the head afresh (the fields of an earlier head, an interim answer's or
  // a redirect's, go); a field line adds its field; other lines change nothing.
  void TakeLine(std::string_view line);
  // The values of every field of that name (case-blind), in order.
  std::vector<std::string> Values(std::string_view name) const;
};

// The head of `text`, its lines ending in CRLF or LF.
CResponseHead ParseResponseHead(std::string_view text);

// How the end of a response's body is known (RFC 9112, section 6.3).
enum class BodyFraming {
  None,        // no body: an answer to HEAD, a 1xx, 204 or 304
  Length,      // the Content-Length says it
  Chunked,     // the chunked coding's last chunk says it
  UntilClose,  // only the connection's close ends it, and a cut looks the same
};

// The framing of the body that follows `head`, the answer to a request of method `method`.
BodyFraming FramingOf(const CResponseHead& head, std::string_view method);

}  // namespace http
