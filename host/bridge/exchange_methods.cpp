#include "exchange/archive_read.h"
#include "exchange/archive_write.h"
#include "exchange/form_post.h"
#include "exchange/order_number.h"
#include "exchange/url_check.h"
#include "host/bridge/bridge_methods.h"

namespace {

// The packing methods raise the invalid-argument error for short letters or a short date.
CBridgeOutcome OrInvalidArgument(std::optional<std::string> text) {
  if (!text) {
    return BridgeError::InvalidArgument;
  }
  return std::move(*text);
}

}  // namespace

CBridgeOutcome Bridge_fs_arhive_read(const CBridgeCall& call) {
  return FsArhiveRead(call.String(0), call.String(1));
}

CBridgeOutcome Bridge_fs_arhive_write(const CBridgeCall& call) {
  return std::int32_t{FsArhiveWrite(call.String(0), call.String(1), call.String(2)) ? 1 : 0};
}

CBridgeOutcome Bridge_net_check_url(const CBridgeCall& call) {
  return NetCheckUrl(call.String(0));
}

CBridgeOutcome Bridge_net_send_post(const CBridgeCall& call) {
  return NetSendPost(call.String(0), call.String(1));
}

CBridgeOutcome Bridge_get_orderNumber(const CBridgeCall& call) {
  return OrInvalidArgument(
      GetOrderNumber(call.Integer(0), call.Integer(1), call.Integer(2), call.String(3)));
}

CBridgeOutcome Bridge_get_orderNumber_ext(const CBridgeCall& call) {
  return OrInvalidArgument(GetOrderNumberExt(call.String(0), call.Integer(1), call.Integer(2),
                                             call.Integer(3), call.String(4)));
}

CBridgeOutcome Bridge_get_decodeOrderNumber(const CBridgeCall& call) {
  return GetDecodeOrderNumber(call.String(0));
}
