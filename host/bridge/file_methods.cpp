#include "files/simple_operations.h"
#include "files/text_files.h"
#include "host/bridge/bridge_methods.h"

CBridgeOutcome Bridge_fs_setRoot(const CBridgeCall& call) {
  return FsSetRoot(call.m_host, call.String(0));
}

CBridgeOutcome Bridge_fs_list(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_fs_create(const CBridgeCall& call) {
  return FsCreate(call.m_host, call.String(0));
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

CBridgeOutcome Bridge_fs_copy(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_fs_move(const CBridgeCall& call) {
  return FsMove(call.String(0), call.String(1));
}

CBridgeOutcome Bridge_fs_log(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_fs_exec(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_fs_del(const CBridgeCall& call) {
  return FsDel(call.String(0));
}

CBridgeOutcome Bridge_fs_file_exist(const CBridgeCall& call) {
  return FsFileExist(call.String(0));
}

CBridgeOutcome Bridge_fs_md5_file(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}
