// OverwriteFile (file.h) over either backend's CFile.

#include "platform/file.h"
#include "platform/file_replacement.h"
#include "platform/file_system.h"

namespace platform {

CResult<void> OverwriteFile(const std::string& path, std::string_view bytes) {
  auto file = CFile::OpenForWriting(path);
  if (!file) {
    return file.error();
  }
  auto oldSize = file->Size();
  if (auto written = file->Write(bytes); !written) {
    return written;
  }
  // Cutting a file to the size it has is not free on every file system: only a longer old
  // content is cut. A cut that fails would leave the new bytes followed by the old tail: the file
  // is then replaced whole instead, so that it holds either text and never a mix of the two.
  if (!oldSize || *oldSize > bytes.size()) {
    if (auto cut = file->Truncate(bytes.size()); !cut) {
      file->Close();
      if (!ReplaceFileContents(path, bytes)) {
        // The cut's cause, which says more than the replacement's: its words and the file.
        CError cause = cut.error();
        cause.m_subject = ToOsPath(path);
        return cause;
      }
    }
  }
  return {};
}

}  // namespace platform
