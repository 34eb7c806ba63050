#include "host/page_calls/copy_progress_call.h"

#include <cstdio>

#include "files/copy_messages.h"

std::optional<CCopyProgressCall> CopyProgressCall(unsigned message, std::uint32_t wParam,
                                                  std::uint32_t lParam) {
  const std::vector<std::int32_t> counts = {static_cast<std::int32_t>(wParam),
                                            static_cast<std::int32_t>(lParam)};
  switch (message) {
    case WM_FS_COPY_START:
      return CCopyProgressCall{"progress_onstart", counts};
    case WM_FS_COPY_PROGRESS:
      return CCopyProgressCall{"progress_onprogress", counts};
    case WM_FS_COPY_END:
      return CCopyProgressCall{"progress_onend", counts};
    case WM_FS_COPY_ERROR:
      // Its values are not read: the page function is called with no arguments.
      return CCopyProgressCall{"progress_onerror", {}};
    default:
      return std::nullopt;
  }
}

std::string CopyProgressArgumentText(const CCopyProgressCall& call) {
  std::string text;
  for (std::int32_t argument : call.m_arguments) {
    char number[16];
    std::snprintf(number, sizeof number, "%i", argument);
    text += text.empty() ? "" : ",";
    text += number;
  }
  return text;
}
