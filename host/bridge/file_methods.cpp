#include "files/directory_listing.h"
#include "files/file_copy.h"
#include "files/file_md5.h"
#include "files/program_launch.h"
#include "files/run_log.h"
#include "files/simple_operations.h"
#include "files/text_files.h"
#include "host/bridge/bridge_methods.h"

namespace {

// The page learns only whether a step was done: 1 or 0, never the cause.
CBridgeOutcome OneOrZero(bool done) {
  return std::int32_t{done ? 1 : 0};
}

}  // namespace

CBridgeOutcome Bridge_fs_setRoot(const CBridgeCall& call) {
  return FsSetRoot(call.m_host, call.String(0));
}

CBridgeOutcome Bridge_fs_list(const CBridgeCall& call) {
  return FsList(call.m_host, call.String(0), call.Integer(1));
}

CBridgeOutcome Bridge_fs_create(const CBridgeCall& call) {
  return OneOrZero(static_cast<bool>(FsCreate(call.m_host, call.String(0))));
}

CBridgeOutcome Bridge_fs_read_1251(const CBridgeCall& call) {
  return FsRead1251(call.m_host, call.String(0), call.String(1));
}

CBridgeOutcome Bridge_fs_read(const CBridgeCall& call) {
  return FsRead(call.m_host, call.String(0), call.String(1));
}

CBridgeOutcome Bridge_fs_write(const CBridgeCall& call) {
  return FsWrite(call.String(0), call.String(1));
}

CBridgeOutcome Bridge_fs_copy(const CBridgeCall& call) {
  return OneOrZero(static_cast<bool>(FsCopy(call.m_host, call.String(0), call.String(1))));
}

CBridgeOutcome Bridge_fs_move(const CBridgeCall& call) {
  return OneOrZero(static_cast<bool>(FsMove(call.String(0), call.String(1))));
}

CBridgeOutcome Bridge_fs_log(const CBridgeCall& call) {
  WriteLog(call.m_host, call.String(0));
  return {};
}

CBridgeOutcome Bridge_fs_exec(const CBridgeCall& call) {
  return OneOrZero(static_cast<bool>(FsExec(call.m_host, call.String(0))));
}

CBridgeOutcome Bridge_fs_del(const CBridgeCall& call) {
  return OneOrZero(static_cast<bool>(FsDel(call.String(0))));
}

CBridgeOutcome Bridge_fs_file_exist(const CBridgeCall& call) {
  return OneOrZero(static_cast<bool>(FsFileExist(call.String(0))));
}

CBridgeOutcome Bridge_fs_md5_file(const CBridgeCall& call) {
  auto digest = FsMd5File(call.String(0));
  if (!digest) {
    return digest.error().m_step == CMd5Failure::Step::Prepare ? "INIT_FALSE" : "CALC_FALSE";
  }
  return std::move(*digest);
}
