#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "http/http_url.h"

// The end of a download's body that nothing in the body confirms (no Content-Length, and no
// last chunk that the system's HTTP library checks: only the connection's close ended it, and a
// cut looks the same) is put to the server before the task counts as done: the server is asked
// for the bytes after the ones received, of the same version of the file.
enum class BodyEndVerdict {
  // A 416 whose Content-Range (when it has one) gives the bytes received as the file's size: the
  // file ends there.
  Confirmed,
  // A 206: the file goes on past the bytes received, so the body was cut.
  CutShort,
  // No validator to hold the question to the same version, or an answer that says neither (a
  // server that ignores ranges, another status, a failure).
  Unknown,
};

struct CBodyEndCheck {
  BodyEndVerdict m_verdict = BodyEndVerdict::Unknown;
  // What the server answered, in English for the run's standard error.
  std::string m_words;
};

// Asks `url` for the bytes from `size` on ("Range: bytes=size-", If-Range `validator`).
CBodyEndCheck CheckBodyEnd(const http::CHttpUrl& url, std::uint64_t size,
                           const std::optional<std::string>& validator,
                           std::chrono::seconds stallTimeout);
