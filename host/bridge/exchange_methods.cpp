/*
 * Adapts the archive, network and order number services to the bridge's call form. The archive and
 * network calls hand the service's result, along with the context, to a shared helper that shapes
 * the answer for script. The order number calls leave the context unused: they raise an error
 * through OrInvalidArgument or return their text as it is.
 */
#include "exchange/archive_read.h"
#include "exchange/archive_write.h"
#include "exchange/form_post.h"
#include "exchange/order_number.h"
#include "exchange/url_check.h"
#include "host/bridge/bridge_methods.h"

namespace {

// The packing methods raise the invalid-argument error for short letters or a short date.
BridgeResult<std::string> OrInvalidArgument(std::optional<std::string> text) {
  // Only a missing value raises the error; a text that is present but empty is still a result.
  // InvokeBridgeMethod then reports the error with no value.
  if (!text) {
    return BridgeError::InvalidArgument;
  }
  // The move is needed: the return type differs from the optional's string, so plain `*text` would
  // be copied.
  return std::move(*text);
}

}  // namespace

std::string Bridge_fs_archive_read(const CBridgeContext& context, const CBridgePath& archivePath,
                                   const CBridgePath& entryName) {
  return EmptyNotedAsFailure(context, FsArchiveRead(archivePath, entryName));
}

std::int32_t Bridge_fs_archive_write(const CBridgeContext& context, const CBridgePath& archivePath,
                                     const CBridgePath& entryName, const std::string& text) {
  return OneOrZero(context, FsArchiveWrite(archivePath, entryName, text));
}

// The URL is a path parameter, so coercion marks one with a zero character as naming nothing
// instead of cutting it to a shorter address.
std::string Bridge_net_check_url(const CBridgeContext& context, const CBridgePath& url) {
  return EmptyNotedAsFailure(context, NetCheckUrl(url));
}

std::string Bridge_net_send_post(const CBridgeContext& context, const CBridgePath& url,
                                 const std::string& fields) {
  return EmptyNotedAsFailure(context, NetSendPost(url, fields));
}

BridgeResult<std::string> Bridge_get_orderNumber(const CBridgeContext&, std::int32_t serial,
                                                 std::int32_t subcodeHigh, std::int32_t subcodeLow,
                                                 const std::string& letters) {
  return OrInvalidArgument(GetOrderNumber(serial, subcodeHigh, subcodeLow, letters));
}

BridgeResult<std::string> Bridge_get_orderNumber_ext(const CBridgeContext&, const std::string& date,
                                                     std::int32_t serial, std::int32_t subcodeHigh,
                                                     std::int32_t subcodeLow,
                                                     const std::string& letters) {
  return OrInvalidArgument(GetOrderNumberExt(date, serial, subcodeHigh, subcodeLow, letters));
}

std::string Bridge_get_decodeOrderNumber(const CBridgeContext&, const std::string& number) {
  return GetDecodeOrderNumber(number);
}
