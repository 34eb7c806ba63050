#include "http/percent_encoding.h"

#include <gtest/gtest.h>

namespace {

// The one encoder serves request targets (both clients), form names and the Windows tests'
// lines to their server; each passes what else it needs encoded.
TEST(PercentEncoding, EncodesWhatCannotStandRawInAURL) {
  struct Case {
    std::string bytes;
    std::string alsoEncoded;
    std::string encoded;
  } cases[] = {
      {"/a b/c?d=e&f", "", "/a%20b/c?d=e&f"},
      {"/already%20encoded", "", "/already%20encoded"},
      {"/already%20encoded", "%", "/already%2520encoded"},
      {std::string("\x00\x1F\x7F\x80\xFF", 5), "", "%00%1F%7F%80%FF"},
      {"/\xD0\x9F\t~!", "", "/%D0%9F%09~!"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(http::PercentEncode(c.bytes, c.alsoEncoded), c.encoded) << c.bytes;
  }
}

}  // namespace
