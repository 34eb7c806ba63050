// The form-field splitter and the name encoder: fields come out whole and in order, an encoded
// name holds only the safe characters and decodes back to the name, and the body is sorted.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/form_post.h"
#include "platform/ascii_text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::string DecodeFormName(const std::string& encoded) {
  std::string name;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '+') {
      name += ' ';
    } else if (encoded[i] == '%') {
      name += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      name += encoded[i];
    }
  }
  return name;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    c = platform::ToLowerAscii(c);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto fields = SplitFormFields(text);
  std::string rejoined;
  for (const auto& field : fields) {
    FUZZ_CHECK(!field.m_name.empty());
    FUZZ_CHECK(field.m_name.find_first_of("&=") == std::string::npos);
    FUZZ_CHECK(field.m_value.find('&') == std::string::npos);
    rejoined += (rejoined.empty() ? "" : "&") + field.m_name + "=" + field.m_value;

    std::string encoded = EncodeFormName(field.m_name);
    FUZZ_CHECK(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789+%") == std::string::npos);
    FUZZ_CHECK(DecodeFormName(encoded) == field.m_name);
  }
  // The fields written back plainly split into the same fields.
  auto again = SplitFormFields(rejoined);
  FUZZ_CHECK(again.size() == fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    FUZZ_CHECK(again[i].m_name == fields[i].m_name && again[i].m_value == fields[i].m_value);
  }
  // The body lists every field once, in ascending case-blind order of the names.
  std::string body = FormBody(fields);
  auto sent = SplitFormFields(body);
  FUZZ_CHECK(sent.size() == fields.size());
  auto unsignedLess = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  for (std::size_t i = 1; i < sent.size(); ++i) {
    FUZZ_CHECK(!unsignedLess(LowerAscii(DecodeFormName(sent[i].m_name)),
                             LowerAscii(DecodeFormName(sent[i - 1].m_name))));
  }
  return 0;
}
