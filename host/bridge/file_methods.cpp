/*
 * Adapts the file services to the bridge's call form: the host is passed on where a service takes
 * it, and the outcome becomes text or a number. A failure is noted in the context, from which
 * InvokeBridgeMethod hands it to the trace, while script sees just the plain value. Most calls
 * leave this to shared helpers; fs_write and fs_md5_file unpack their results themselves.
 */
#include "files/directory_listing.h"
#include "files/file_copy.h"
#include "files/file_md5.h"
#include "files/program_launch.h"
#include "files/run_log.h"
#include "files/simple_operations.h"
#include "files/text_files.h"
#include "host/bridge/bridge_methods.h"

std::string Bridge_fs_setRoot(const CBridgeContext& context, const CBridgePath& path) {
  return FsSetRoot(context.m_host, path);
}

// The text goes back as the service gave it and no failure is noted, so an empty answer leaves
// nothing in the failure trace.
std::string Bridge_fs_list(const CBridgeContext& context, const CBridgePath& folder,
                           std::int32_t mode) {
  return FsList(context.m_host, folder, mode);
}

std::int32_t Bridge_fs_create(const CBridgeContext& context, const CBridgePath& name) {
  return OneOrZero(context, FsCreate(context.m_host, name));
}

std::string Bridge_fs_read_1251(const CBridgeContext& context, const CBridgePath& name,
                                const CBridgePath& folder) {
  return EmptyNotedAsFailure(context, FsRead1251(context.m_host, name, folder));
}

std::string Bridge_fs_read(const CBridgeContext& context, const CBridgePath& name,
                           const CBridgePath& folder) {
  return EmptyNotedAsFailure(context, FsRead(context.m_host, name, folder));
}

std::int32_t Bridge_fs_write(const CBridgeContext& context, const CBridgePath& path,
                             const std::string& text) {
  // OneOrZero does not fit here: on success script gets the service's own number, not 1.
  auto written = WriteTextFile(path, text);
  if (!written) {
    context.NoteFailure(written.error());
    return 0;
  }
  return *written;
}

std::int32_t Bridge_fs_copy(const CBridgeContext& context, const CBridgePath& source,
                            const CBridgePath& target) {
  return OneOrZero(context, FsCopy(context.m_host, source, target));
}

std::int32_t Bridge_fs_move(const CBridgeContext& context, const CBridgePath& source,
                            const CBridgePath& target) {
  return OneOrZero(context, FsMove(source, target));
}

void Bridge_fs_log(const CBridgeContext& context, const std::string& text) {
  WriteLog(context.m_host, text);
}

std::int32_t Bridge_fs_exec(const CBridgeContext& context, const CBridgePath& commandLine) {
  return OneOrZero(context, FsExec(context.m_host, commandLine));
}

std::int32_t Bridge_fs_del(const CBridgeContext& context, const CBridgePath& path) {
  return OneOrZero(context, FsDel(path));
}

// A missing file is an answer, not a failure, so 0 is returned without a note.
std::int32_t Bridge_fs_file_exist(const CBridgeContext&, const CBridgePath& path) {
  return FsFileExist(path) ? 1 : 0;
}

// Failure comes back as a word, not as empty text: script must compare with both words before
// using the result as a digest. The cause itself goes only to the trace.
std::string Bridge_fs_md5_file(const CBridgeContext& context, const CBridgePath& path) {
  auto digest = FsMd5File(path);
  if (!digest) {
    context.NoteFailure(digest.error().m_cause);
    return digest.error().m_step == CMd5Failure::Step::Prepare ? "INIT_FALSE" : "CALC_FALSE";
  }
  return std::move(*digest);
}
