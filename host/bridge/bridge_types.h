#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/protocol/script_value.h"

// The bridge's parameter and result types. A path is a string parameter that names what the
// call acts on (see CBridgePath).
enum class BridgeType { String, Path, Integer, Boolean, None };

// The automation layer's errors, which script sees as exceptions of the call.
enum class BridgeError {
  UnknownName,       // DISP_E_UNKNOWNNAME
  BadParamCount,     // DISP_E_BADPARAMCOUNT: more arguments than the method takes
  ParamNotOptional,  // DISP_E_PARAMNOTOPTIONAL: fewer arguments than the method takes
  TypeMismatch,      // DISP_E_TYPEMISMATCH: an argument that cannot be coerced
  InvalidArgument,   // E_INVALIDARG: raised by a method itself
  OutOfMemory,       // E_OUTOFMEMORY: the result string could not be had
  NotImplemented,    // E_NOTIMPL: the method's service is not built yet
};

const char* BridgeErrorName(BridgeError error);

// A string argument that names what the call acts on: a file or folder, an archive entry, a
// page, a program's command line or a URL. Text arguments end at a zero character, as narrow
// strings do; a name cut there would make the call act on another file, so a path holding one
// names nothing and the call answers its failure (0, "" or nothing) without running.
struct CBridgePath {
  std::string m_text;  // windows-1251; empty when it names nothing
  bool m_namesNothing = false;

  operator const std::string&() const { return m_text; }
  bool operator==(const CBridgePath&) const = default;
};

// An argument after coercion to its declared type; strings are windows-1251.
using BridgeArgument = std::variant<std::string, CBridgePath, std::int32_t, bool>;

// What a method gives back: no value, a windows-1251 string or an integer, or the error that it
// raises into script.
class CBridgeOutcome {
 public:
  CBridgeOutcome() = default;
  CBridgeOutcome(std::string value) : m_value(std::move(value)) {}
  CBridgeOutcome(const char* value) : m_value(std::string(value)) {}
  CBridgeOutcome(std::int32_t value) : m_value(value) {}
  CBridgeOutcome(BridgeError error) : m_error(error) {}

  const std::optional<BridgeError>& Error() const { return m_error; }
  const std::variant<std::monostate, std::string, std::int32_t>& Value() const { return m_value; }

 private:
  std::variant<std::monostate, std::string, std::int32_t> m_value;
  std::optional<BridgeError> m_error;
};
