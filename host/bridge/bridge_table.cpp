#include "host/bridge/bridge_table.h"

#include "host/bridge/bridge_methods.h"

namespace {

// The row of the method `name` whose wrapper is `Wrapper`.
template <auto Wrapper>
constexpr CBridgeMethod Method(std::string_view name) {
  using Adapter = CBridgeAdapter<Wrapper>;
  return {name, Adapter::kParameters, Adapter::kResult, &Adapter::Invoke};
}

const std::array<CBridgeMethod, kBridgeMethodCount> kTable = {{
    /*  1 */ Method<Bridge_fs_setRoot>("fs_setRoot"),
    /*  2 */ Method<Bridge_fs_list>("fs_list"),
    /*  3 */ Method<Bridge_fs_create>("fs_create"),
    /*  4 */ Method<Bridge_fs_read_1251>("fs_read_1251"),
    /*  5 */ Method<Bridge_fs_read>("fs_read"),
    /*  6 */ Method<Bridge_fs_write>("fs_write"),
    /*  7 */ Method<Bridge_fs_copy>("fs_copy"),
    /*  8 */ Method<Bridge_fs_move>("fs_move"),
    /*  9 */ Method<Bridge_fs_log>("fs_log"),
    /* 10 */ Method<Bridge_fs_archive_read>("fs_arhive_read"),
    /* 11 */ Method<Bridge_fs_archive_write>("fs_arhive_write"),
    /* 12 */ Method<Bridge_fs_exec>("fs_exec"),
    /* 13 */ Method<Bridge_fs_del>("fs_del"),
    /* 14 */ Method<Bridge_fs_file_exist>("fs_file_exist"),
    /* 15 */ Method<Bridge_dialog_selectFolder>("dialog_selectFolder"),
    /* 16 */ Method<Bridge_dialog_selectFile>("dialog_selectFile"),
    /* 17 */ Method<Bridge_dialog_open>("dialog_open"),
    /* 18 */ Method<Bridge_dialog_close>("dialog_close"),
    /* 19 */ Method<Bridge_net_check_url>("net_check_url"),
    /* 20 */ Method<Bridge_net_send_post>("net_send_post"),
    /* 21 */ Method<Bridge_app_terminate>("app_terminate"),
    /* 22 */ Method<Bridge_app_set_caption>("app_set_caption"),
    /* 23 */ Method<Bridge_system_getCmdLine>("system_getCmdLine"),
    /* 24 */ Method<Bridge_get_orderNumber>("get_orderNumber"),
    /* 25 */ Method<Bridge_get_orderNumber_ext>("get_orderNumber_ext"),
    /* 26 */ Method<Bridge_get_decodeOrderNumber>("get_decodeOrderNumber"),
    /* 27 */ Method<Bridge_fs_md5_file>("fs_md5_file"),
}};

}  // namespace

const std::array<CBridgeMethod, kBridgeMethodCount>& BridgeMethodTable() {
  return kTable;
}
