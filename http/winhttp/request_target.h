#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/http_url.h"

// The request targets the WinHTTP client sends, written as libcurl writes them for the other
// backend, so that a server sees the same request line from both: a target of plain ASCII with
// its dot segments resolved and no fragment, and a Location resolved against the URL it came
// from.
namespace http {

// The target as it goes on the request line: `target` without its fragment, its path's "." and
// ".." segments resolved (RFC 3986, section 5.2.4) and its raw bytes percent-encoded.
std::string WireTarget(std::string_view target);

// The URL that a Location value (bytes as the server sent them) names, relative to `base`: an
// absolute http or https URL, a network-path ("//host/…"), an absolute path, a query or a
// relative path. Nullopt for a URL of another scheme or one without a host.
std::optional<CHttpUrl> ResolveLocation(const CHttpUrl& base, std::string_view location);

}  // namespace http
