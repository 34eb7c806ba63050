#pragma once

#include <cstdint>
#include <string>

#include "host/bridge/bridge_call.h"

// The wrappers between the method table and the services: each takes its arguments, already
// coerced to the types of its signature, and calls the service of its area. Their signatures
// are the methods' parameter and result types (see CBridgeAdapter). Defined by area in
// file_methods.cpp, exchange_methods.cpp and window_methods.cpp.

// Files.
std::string Bridge_fs_setRoot(const CBridgeContext& context, const CBridgePath& path);
std::string Bridge_fs_list(const CBridgeContext& context, const CBridgePath& folder,
                           std::int32_t mode);
std::int32_t Bridge_fs_create(const CBridgeContext& context, const CBridgePath& name);
std::string Bridge_fs_read_1251(const CBridgeContext& context, const CBridgePath& name,
                                const CBridgePath& folder);
std::string Bridge_fs_read(const CBridgeContext& context, const CBridgePath& name,
                           const CBridgePath& folder);
std::int32_t Bridge_fs_write(const CBridgeContext& context, const CBridgePath& path,
                             const std::string& text);
std::int32_t Bridge_fs_copy(const CBridgeContext& context, const CBridgePath& source,
                            const CBridgePath& target);
std::int32_t Bridge_fs_move(const CBridgeContext& context, const CBridgePath& source,
                            const CBridgePath& target);
void Bridge_fs_log(const CBridgeContext& context, const std::string& text);
std::int32_t Bridge_fs_exec(const CBridgeContext& context, const CBridgePath& commandLine);
std::int32_t Bridge_fs_del(const CBridgeContext& context, const CBridgePath& path);
std::int32_t Bridge_fs_file_exist(const CBridgeContext& context, const CBridgePath& path);
std::string Bridge_fs_md5_file(const CBridgeContext& context, const CBridgePath& path);

// Archive, network and order numbers.
std::string Bridge_fs_archive_read(const CBridgeContext& context, const CBridgePath& archivePath,
                                   const CBridgePath& entryName);
std::int32_t Bridge_fs_archive_write(const CBridgeContext& context, const CBridgePath& archivePath,
                                     const CBridgePath& entryName, const std::string& text);
std::string Bridge_net_check_url(const CBridgeContext& context, const CBridgePath& url);
std::string Bridge_net_send_post(const CBridgeContext& context, const CBridgePath& url,
                                 const std::string& fields);
BridgeResult<std::string> Bridge_get_orderNumber(const CBridgeContext& context, std::int32_t serial,
                                                 std::int32_t subcodeHigh, std::int32_t subcodeLow,
                                                 const std::string& letters);
BridgeResult<std::string> Bridge_get_orderNumber_ext(const CBridgeContext& context,
                                                     const std::string& date, std::int32_t serial,
                                                     std::int32_t subcodeHigh,
                                                     std::int32_t subcodeLow,
                                                     const std::string& letters);
std::string Bridge_get_decodeOrderNumber(const CBridgeContext& context, const std::string& number);

// Windows, pickers and the command line.
std::string Bridge_dialog_selectFolder(const CBridgeContext& context);
std::string Bridge_dialog_selectFile(const CBridgeContext& context, const std::string& filter);
std::int32_t Bridge_dialog_open(const CBridgeContext& context, const CBridgePath& page,
                                std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, bool modeless, bool resizable,
                                bool toolWindow);
void Bridge_dialog_close(const CBridgeContext& context);
void Bridge_app_terminate(const CBridgeContext& context);
void Bridge_app_set_caption(const CBridgeContext& context, const std::string& caption);
std::string Bridge_system_getCmdLine(const CBridgeContext& context);
