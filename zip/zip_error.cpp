#include "zip/zip_error.h"

namespace zip {

namespace {

const char* KindText(CZipError::Kind kind) {
  switch (kind) {
    case CZipError::Kind::System:
      break;
    case CZipError::Kind::NotAnArchive:
      return "zip: not an archive";
    case CZipError::Kind::UnsupportedEntry:
      return "zip: entry encrypted or of an unknown method";
    case CZipError::Kind::DamagedEntry:
      return "zip: entry damaged";
    case CZipError::Kind::TooLarge:
      return "zip: name, extra field or comment too long for its header";
  }
  return "zip: unknown";
}

}  // namespace

std::string CZipError::Describe() const {
  if (m_kind == Kind::System) {
    return m_system.Describe();
  }
  if (m_operation == nullptr) {
    return KindText(m_kind);
  }
  std::string described = m_operation;
  if (!m_subject.empty()) {
    described += " \"" + m_subject + "\"";
  }
  return described + ": " + KindText(m_kind);
}

}  // namespace zip
