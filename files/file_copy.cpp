#include "files/file_copy.h"

#include "files/copy_messages.h"
#include "platform/file_copy.h"
#include "platform/message_loop.h"

namespace {

// The headless host has no window: its messages go nowhere.
void PostToOwner(IMessageTarget* owner, unsigned message, std::uint32_t wParam,
                 std::uint32_t lParam) {
  if (owner == nullptr) {
    return;
  }
  platform::PostToMainLoop(
      [owner, message, wParam, lParam] { owner->OnPostedMessage(message, wParam, lParam); });
}

}  // namespace

platform::CResult<void> FsCopy(const CHostContext& host, const std::string& source,
                               const std::string& target) {
  IMessageTarget* owner = host.m_owner;
  PostToOwner(owner, WM_FS_COPY_START, 0, 0);
  auto copied = platform::CopyFileInChunks(
      source, target, kCopyChunkSize, [owner](std::uint64_t total, std::uint64_t done) {
        PostToOwner(owner, WM_FS_COPY_PROGRESS, static_cast<std::uint32_t>(total),
                    static_cast<std::uint32_t>(done));
        platform::PumpMessages();
      });
  PostToOwner(owner, copied ? WM_FS_COPY_END : WM_FS_COPY_ERROR, 0, 0);
  return copied;
}
