#include "host/page_calls/copy_progress_call.h"

#include <gtest/gtest.h>

#include "files/copy_messages.h"

namespace {

TEST(CopyProgressCall, EachMessageCallsItsPageFunctionWithSignedCounts) {
  const struct {
    unsigned message;
    std::uint32_t wParam, lParam;
    const char* function;  // null: no call
    const char* text;
  } cases[] = {
      {WM_FS_COPY_START, 0, 0, "progress_onstart", "0,0"},
      {WM_FS_COPY_PROGRESS, 1000, 250, "progress_onprogress", "1000,250"},
      // A file of 3 GiB: a count of 2^31 or more arrives negative.
      {WM_FS_COPY_PROGRESS, 3221225472u, 2147483648u, "progress_onprogress",
       "-1073741824,-2147483648"},
      {WM_FS_COPY_END, 0, 0, "progress_onend", "0,0"},
      // Its values are not read: the function is called with none.
      {WM_FS_COPY_ERROR, 7, 8, "progress_onerror", ""},
      {WM_FS_COPY_PROGRESS - 1, 0, 0, nullptr, nullptr},
      {WM_FS_COPY_ERROR + 1, 0, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto call = CopyProgressCall(c.message, c.wParam, c.lParam);
    if (c.function == nullptr) {
      EXPECT_FALSE(call) << c.message;
      continue;
    }
    ASSERT_TRUE(call) << c.message;
    EXPECT_EQ(call->m_function, c.function);
    EXPECT_EQ(CopyProgressArgumentText(*call), c.text) << c.function;
  }
}

}  // namespace
