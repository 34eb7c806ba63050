#pragma once

#include <string>
#include <utility>

#include "platform/result.h"

namespace zip {

// Why a ZIP operation failed: the system under it (a file that cannot be opened, read or written),
// or the archive itself.
struct CZipError {
  enum class Kind {
    System,            // m_system says what
    NotAnArchive,      // not a ZIP archive, or one whose directory is damaged or inconsistent
    UnsupportedEntry,  // encrypted, or of a method that is neither stored nor Deflate
    DamagedEntry,      // data that does not inflate, or ends short, or fails its CRC-32
    TooLarge,          // a name, field or comment too long for its header field
  };

  Kind m_kind = Kind::System;
  platform::CError m_system = {};  // for Kind::System
  // For the archive's own faults: the step that failed (static text) and the archive's OS path.
  const char* m_operation = nullptr;
  std::string m_subject = {};

  // Failures of the system pass through as they are.
  CZipError(platform::CError system) : m_system(std::move(system)) {}
  CZipError(Kind kind, const char* operation, std::string subject)
      : m_kind(kind), m_operation(operation), m_subject(std::move(subject)) {}
  CZipError() = default;

  // One line in English for a person reading a log: `open "/a.zip": zip: not an archive`.
  std::string Describe() const;

  // Equal when of one kind and, for the system's failures, of one cause.
  friend bool operator==(const CZipError& a, const CZipError& b) {
    return a.m_kind == b.m_kind && (a.m_kind != Kind::System || a.m_system == b.m_system);
  }
};

template <typename T>
using CZipResult = platform::CResult<T, CZipError>;

}  // namespace zip
