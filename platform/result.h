#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

// What the platform layer answers: a value, or the cause of the failure. The members mirror the
// C++23 std::expected that this build cannot use yet, so that the type can give way to it
// unchanged.
namespace platform {

// The cause of a failed call: a neutral code, which call failed and on what. The code is an errno
// value whatever system or library failed: a backend maps its own codes to them (a Windows one
// its GetLastError codes, the HTTP client its library's), and keeps its own words for the log in
// m_detail. Two causes are equal when their codes are: callers compare them to decide, while the
// call, its subject and the words are for the person reading Describe().
// Its text is UTF-8, every part of it, on every system: the subject (an OS path is UTF-8 on both
// systems) and the detail (a backend turns the system's UTF-16 words into UTF-8, never into the
// program's windows-1251). Describe() is therefore UTF-8 too: code that puts it into the
// program's own text converts it (Utf8ToAnsi).
struct CError {
  // An errno value.
  int m_code = 0;
  // The call that failed ("open", "copy_file_range", "connect"): static text; null when the
  // cause was not reported by a call.
  const char* m_operation = nullptr;
  // What that call acted on, an OS path for most calls; empty when it names none.
  std::string m_subject = {};
  // The failing layer's own words for the cause, when they say more than the code's text: a
  // library's message ("libcurl: Couldn't connect to server") or the system's text for its
  // native code ("Windows error 5: Access is denied", platform/windows/last_error.h), in UTF-8.
  // Empty for the code's own text.
  std::string m_detail = {};

  // errno as it stands after the failed system call `operation` on `subject`.
  static CError FromErrno(const char* operation, std::string subject = {});
  static CError System(int errnoValue, const char* operation = nullptr, std::string subject = {}) {
    return {errnoValue, operation, std::move(subject)};
  }

  // One line for a person reading a log: `open "/a/b": No such file or directory`, or the
  // failing layer's words alone when no call is known. A code's own text is the project's, in
  // English and the same on every system (a C run time's strerror words some codes differently
  // or not at all); a detail is in the system's language.
  std::string Describe() const;

  friend bool operator==(const CError& a, const CError& b) { return a.m_code == b.m_code; }
};

// Ends the process with `error`'s text: reading the value of a failed result is a fault of the
// caller that must not go on with a value that is not there.
[[noreturn]] void AbortOnMissingValue(const CError& error);
[[noreturn]] void AbortOnMissingValue();

// A value of type T, or the cause E of its absence (a platform CError unless said otherwise).
template <typename T, typename E = CError>
class [[nodiscard]] CResult {
 public:
  using value_type = T;
  using error_type = E;

  CResult(T value) : m_value(std::move(value)) {}
  CResult(E error) : m_error(std::move(error)) {}

  bool has_value() const { return m_value.has_value(); }
  explicit operator bool() const { return has_value(); }

  T& operator*() & { return Checked(); }
  const T& operator*() const& { return const_cast<CResult*>(this)->Checked(); }
  T&& operator*() && { return std::move(Checked()); }
  T* operator->() { return &Checked(); }
  const T* operator->() const { return &const_cast<CResult*>(this)->Checked(); }

  template <typename U>
  T value_or(U&& fallback) const& {
    return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
  }

  // The cause; only meaningful when there is no value.
  const E& error() const { return m_error; }

  // True when there is a value and it equals `value`.
  template <typename U>
  friend bool operator==(const CResult& result, const U& value) {
    return result.has_value() && *result == value;
  }

 private:
  T& Checked() {
    if (!m_value) {
      if constexpr (std::is_same_v<E, CError>) {
        AbortOnMissingValue(m_error);
      } else {
        AbortOnMissingValue();
      }
    }
    return *m_value;
  }

  std::optional<T> m_value;
  E m_error{};
};

// A call that has no value to give, only success or its failure's cause.
template <typename E>
class [[nodiscard]] CResult<void, E> {
 public:
  using error_type = E;

  CResult() = default;
  CResult(E error) : m_failed(true), m_error(std::move(error)) {}

  bool has_value() const { return !m_failed; }
  explicit operator bool() const { return has_value(); }
  const E& error() const { return m_error; }

 private:
  bool m_failed = false;
  E m_error{};
};

}  // namespace platform
