#include "exchange/form_post.h"

#include <algorithm>
#include <string_view>

#include "common/convert_charset.h"
#include "http/http_client.h"
#include "http/http_fields.h"
#include "http/percent_encoding.h"
#include "platform/ascii_text.h"
#include "platform/bounded_append.h"
#include "platform/narrow_string.h"

namespace {

// The response body is read in pieces that fit a 10,240-byte block with its closing zero.
constexpr std::size_t kBodyPiece = 10239;

bool IsAsciiAlphanumeric(unsigned char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

bool NameLess(const CFormField& a, const CFormField& b) {
  return std::lexicographical_compare(
      a.m_name.begin(), a.m_name.end(), b.m_name.begin(), b.m_name.end(), [](char x, char y) {
        return static_cast<unsigned char>(platform::ToLowerAscii(x)) <
               static_cast<unsigned char>(platform::ToLowerAscii(y));
      });
}

}  // namespace

std::vector<CFormField> SplitFormFields(const std::string& fieldText) {
  std::vector<CFormField> fields;
  std::string_view text = platform::NarrowString(fieldText);
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('&'), text.size());
    const std::string_view piece = text.substr(0, end);
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos && equals > 0) {
      fields.push_back(
          {std::string(piece.substr(0, equals)), std::string(piece.substr(equals + 1))});
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return fields;
}

std::string EncodeFormName(const std::string& name) {
  std::string encoded;
  for (unsigned char byte : name) {
    if (byte == ' ') {
      encoded += '+';
    } else if (IsAsciiAlphanumeric(byte)) {
      encoded += static_cast<char>(byte);
    } else {
      http::AppendPercentEncoded(encoded, byte);
    }
  }
  return encoded;
}

std::string FormBody(std::vector<CFormField> fields) {
  std::stable_sort(fields.begin(), fields.end(), NameLess);
  std::string body;
  for (const auto& field : fields) {
    if (!body.empty()) {
      body += '&';
    }
    body += EncodeFormName(field.m_name) + "=" + field.m_value;
  }
  return body;
}

std::string NetSendPost(const std::string& url, const std::string& fieldText,
                        std::size_t bodyLimit) {
  auto parts = http::SplitHttpUrl(platform::NarrowString(url));
  if (!parts) {
    return {};
  }
  http::CHttpRequest request;
  request.m_method = "POST";
  request.m_url = std::move(*parts);
  request.m_userAgent = "Kestrane";
  request.m_headers = {{"Cache-Control", "no-cache"},
                       {"Content-Type", "application/x-www-form-urlencoded"}};
  request.m_body = FormBody(SplitFormFields(fieldText));
  auto response = http::SendHttpRequest(request);
  if (!response || response->StatusCode() != 200) {
    return {};
  }
  // A length that cannot be read would let a cut body pass for a whole one.
  auto announced = http::AnnouncedContentLength(response->HeaderValues("Content-Length"));
  if (announced.m_kind == http::CAnnouncedLength::Kind::Unusable) {
    return {};
  }
  std::string body;
  std::string piece(kBodyPiece, '\0');
  for (;;) {
    auto count = response->ReadBody(piece.data(), piece.size());
    if (!count) {
      return {};
    }
    if (*count == 0) {
      break;
    }
    // A server that never stops sending is cut off at the bound, and what came is dropped.
    if (!platform::AppendWithinLimit(body, std::string_view(piece).substr(0, *count), bodyLimit)) {
      return {};
    }
  }
  return ConvertCharset(kCharsetUtf8, body, kCharsetWindows1251);
}
