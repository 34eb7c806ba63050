#pragma once

#include "host/bridge/bridge_call.h"

// The wrappers between the method table and the services: each takes its coerced arguments and
// calls the service of its area. Declared here, defined by area in file_methods.cpp,
// exchange_methods.cpp and window_methods.cpp.

// Files.
CBridgeOutcome Bridge_fs_setRoot(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_list(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_create(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_read_1251(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_read(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_write(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_copy(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_move(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_log(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_exec(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_del(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_file_exist(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_md5_file(const CBridgeCall& call);

// Archive, network and order numbers.
CBridgeOutcome Bridge_fs_arhive_read(const CBridgeCall& call);
CBridgeOutcome Bridge_fs_arhive_write(const CBridgeCall& call);
CBridgeOutcome Bridge_net_check_url(const CBridgeCall& call);
CBridgeOutcome Bridge_net_send_post(const CBridgeCall& call);
CBridgeOutcome Bridge_get_orderNumber(const CBridgeCall& call);
CBridgeOutcome Bridge_get_orderNumber_ext(const CBridgeCall& call);
CBridgeOutcome Bridge_get_decodeOrderNumber(const CBridgeCall& call);

// Windows, pickers and the command line.
CBridgeOutcome Bridge_dialog_selectFolder(const CBridgeCall& call);
CBridgeOutcome Bridge_dialog_selectFile(const CBridgeCall& call);
CBridgeOutcome Bridge_dialog_open(const CBridgeCall& call);
CBridgeOutcome Bridge_dialog_close(const CBridgeCall& call);
CBridgeOutcome Bridge_app_terminate(const CBridgeCall& call);
CBridgeOutcome Bridge_app_set_caption(const CBridgeCall& call);
CBridgeOutcome Bridge_system_getCmdLine(const CBridgeCall& call);
