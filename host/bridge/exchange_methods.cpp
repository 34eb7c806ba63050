#include "host/bridge/bridge_methods.h"

CBridgeOutcome Bridge_fs_arhive_read(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_fs_arhive_write(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_net_check_url(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_net_send_post(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_get_orderNumber(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_get_orderNumber_ext(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}

CBridgeOutcome Bridge_get_decodeOrderNumber(const CBridgeCall&) {
  return BridgeError::NotImplemented;
}
