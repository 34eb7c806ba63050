#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which page function a copy's progress message calls, and with what: the one mapping of the
// WM_FS_COPY_* messages onto progress_onstart, progress_onprogress, progress_onend and
// progress_onerror, whatever engine then runs the call.
struct CCopyProgressCall {
  std::string_view m_function;
  // wParam and lParam, each read as a signed 32-bit number (a count of 2^31 or more arrives
  // negative); none for the error message.
  std::vector<std::int32_t> m_arguments;
};

// The call for `message`, or nullopt when it is none of the copy's messages.
std::optional<CCopyProgressCall> CopyProgressCall(unsigned message, std::uint32_t wParam,
                                                  std::uint32_t lParam);

// The arguments as the text of a script call: "%i,%i" ("1000,250"), or "" for none.
std::string CopyProgressArgumentText(const CCopyProgressCall& call);
