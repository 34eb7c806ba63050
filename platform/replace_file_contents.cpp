// The whole-file replace over either backend's CFileReplacement.

#include "platform/file.h"
#include "platform/file_replacement.h"

namespace platform {

CResult<void> ReplaceFileContents(const std::string& path, std::string_view bytes) {
  auto replacement = CFileReplacement::Begin(ResolvedOsPath(path), InPlaceWriting::Direct);
  if (!replacement) {
    return replacement.error();
  }
  if (auto written = replacement->File().Write(bytes); !written) {
    return written;
  }
  return replacement->Commit();
}

}  // namespace platform
