#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/result.h"

namespace platform {

// How the new content reaches a file that cannot be replaced by a rename (see CFileReplacement).
enum class InPlaceWriting {
  Direct,        // straight into the file, which is emptied first
  AfterStaging,  // into a file of its own, copied over the target's content by Commit: for a
                 // writer that reads the old content while it writes the new one
};

// What the new content is written to before it takes the target's place.
enum class StagingFile {
  UnnamedWhereSupported,  // an unnamed file (O_TMPFILE), else a named one
  Named,                  // a short hidden name in the target's folder
};

// New content for the file at an OS path (UTF-8, symbolic links resolved), which it replaces as a
// whole: until Commit nothing of it is seen at the target, and a failure or a killed process
// leaves the old content. The content goes to a file in the target's folder, unnamed where the
// file system allows (so that a killed process leaves nothing behind) and under a short name
// otherwise (so that a target name at the length limit works), and Commit renames it over the
// target with the target's owner, group and permission bits.
//
// A target that a rename would change in more than its content is written in place instead: one
// with other hard links (they would keep the old content), one in a folder that takes no new
// entry from this process (not writable, or sticky and neither folder nor file ours), and one
// whose owner or group this process cannot give to a new file. There the write is not atomic, as
// nothing else can be: a failure part-way leaves part of the new content.
class CFileReplacement {
 public:
  // Fails for a missing folder, a folder, device or FIFO at the target, a symbolic-link loop
  // (ELOOP), a target that this process may not write, and a target without its owner's write
  // bit (EACCES): such a file is read-only for every process, root included.
  static CResult<CFileReplacement> Begin(const std::string& osTarget, InPlaceWriting inPlace,
                                         StagingFile staging = StagingFile::UnnamedWhereSupported);

  // Where the new content is written, from its start.
  CFile& File() { return m_file; }
  // True when the content goes over the target's own in the end (see above).
  bool InPlace() const { return m_inPlace; }

  // Puts all of the written content in the target's place, on disk (fsync) before it returns.
  // After a failure nothing of the replacement is left but, in place, part of the new content.
  CResult<void> Commit();

 private:
  struct CRemover {
    void operator()(std::string* osPath) const;
  };
  using CNamedFile = std::unique_ptr<std::string, CRemover>;  // removed unless released

  CFileReplacement(std::string osTarget, CFile file, bool inPlace)
      : m_osTarget(std::move(osTarget)), m_file(std::move(file)), m_inPlace(inPlace) {}
  CResult<void> RenameOverTarget();
  CResult<void> CopyOverTarget();

  std::string m_osTarget;
  CFile m_file;
  bool m_inPlace = false;
  bool m_targetExisted = false;
  CNamedFile m_name;              // the staging file's name when it has one
  std::optional<CFile> m_target;  // the target, open for writing, for InPlaceWriting::AfterStaging
};

// Replaces the file at `path` (windows-1251, see file_system.h) with `bytes` so that it holds
// either its old content or all of the new one, never a mixture, where a rename can do that (see
// CFileReplacement). A new file gets the default permissions, a replaced one keeps its owner,
// group and permission bits. The cause when anything fails; nothing is then left behind.
CResult<void> ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace platform
