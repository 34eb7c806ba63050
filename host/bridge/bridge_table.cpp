#include "host/bridge/bridge_table.h"

#include "host/bridge/bridge_methods.h"

namespace {

using enum BridgeType;

constexpr BridgeType kS[] = {String};
constexpr BridgeType kSI[] = {String, Integer};
constexpr BridgeType kSS[] = {String, String};
constexpr BridgeType kSSS[] = {String, String, String};
constexpr BridgeType kDialog[] = {String,  Integer, Integer, Integer,
                                  Integer, Boolean, Boolean, Boolean};
constexpr BridgeType kIIIS[] = {Integer, Integer, Integer, String};
constexpr BridgeType kSIIIS[] = {String, Integer, Integer, Integer, String};

constexpr std::span<const BridgeType> kNoParameters{};

const std::array<CBridgeMethod, kBridgeMethodCount> kTable = {{
    /*  1 */ {"fs_setRoot", kS, String, Bridge_fs_setRoot},
    /*  2 */ {"fs_list", kSI, String, Bridge_fs_list},
    /*  3 */ {"fs_create", kS, Integer, Bridge_fs_create},
    /*  4 */ {"fs_read_1251", kSS, String, Bridge_fs_read_1251},
    /*  5 */ {"fs_read", kSS, String, Bridge_fs_read},
    /*  6 */ {"fs_write", kSS, Integer, Bridge_fs_write},
    /*  7 */ {"fs_copy", kSS, Integer, Bridge_fs_copy},
    /*  8 */ {"fs_move", kSS, Integer, Bridge_fs_move},
    /*  9 */ {"fs_log", kS, None, Bridge_fs_log},
    /* 10 */ {"fs_arhive_read", kSS, String, Bridge_fs_arhive_read},
    /* 11 */ {"fs_arhive_write", kSSS, Integer, Bridge_fs_arhive_write},
    /* 12 */ {"fs_exec", kS, Integer, Bridge_fs_exec},
    /* 13 */ {"fs_del", kS, Integer, Bridge_fs_del},
    /* 14 */ {"fs_file_exist", kS, Integer, Bridge_fs_file_exist},
    /* 15 */ {"dialog_selectFolder", kNoParameters, String, Bridge_dialog_selectFolder},
    /* 16 */ {"dialog_selectFile", kS, String, Bridge_dialog_selectFile},
    /* 17 */ {"dialog_open", kDialog, Integer, Bridge_dialog_open},
    /* 18 */ {"dialog_close", kNoParameters, None, Bridge_dialog_close},
    /* 19 */ {"net_check_url", kS, String, Bridge_net_check_url},
    /* 20 */ {"net_send_post", kSS, String, Bridge_net_send_post},
    /* 21 */ {"app_terminate", kNoParameters, None, Bridge_app_terminate},
    /* 22 */ {"app_set_caption", kS, None, Bridge_app_set_caption},
    /* 23 */ {"system_getCmdLine", kNoParameters, String, Bridge_system_getCmdLine},
    /* 24 */ {"get_orderNumber", kIIIS, String, Bridge_get_orderNumber},
    /* 25 */ {"get_orderNumber_ext", kSIIIS, String, Bridge_get_orderNumber_ext},
    /* 26 */ {"get_decodeOrderNumber", kS, String, Bridge_get_decodeOrderNumber},
    /* 27 */ {"fs_md5_file", kS, String, Bridge_fs_md5_file},
}};

}  // namespace

const std::array<CBridgeMethod, kBridgeMethodCount>& BridgeMethodTable() {
  return kTable;
}
