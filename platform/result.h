#pragma once

#include <optional>
#include <string>
#include <utility>

// What the platform layer answers: a value, or the cause of the failure as the failing library
// reported it. The members mirror the C++23 std::expected that this build cannot use yet, so
// that the type can give way to it unchanged.
namespace platform {

// The cause of a failed platform call.
struct CError {
  enum class Source {
    System,  // m_code is an errno value
    Curl,    // m_code is a CURLcode of libcurl
    Zip,     // m_code is a status of the ZIP kit (minizip), or one of the kZip… codes below
    Crypto,  // m_code is the reason of libcrypto's first queued error
  };

  Source m_source = Source::System;
  int m_code = 0;

  // errno as it stands after the failed system call.
  static CError FromErrno();
  static CError System(int errnoValue) { return {Source::System, errnoValue}; }

  // One line in English for a person reading a log: "connect: Connection refused"-style text
  // from the library that failed, prefixed with what it was.
  std::string Describe() const;

  friend bool operator==(const CError&, const CError&) = default;
};

// Causes of the ZIP kit that it has no status for.
inline constexpr int kZipNotAnArchive = -1000;
inline constexpr int kZipUnsupportedEntry = -1001;
inline constexpr int kZipDamagedEntry = -1002;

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

  T& operator*() & { return *m_value; }
  const T& operator*() const& { return *m_value; }
  T&& operator*() && { return std::move(*m_value); }
  T* operator->() { return &*m_value; }
  const T* operator->() const { return &*m_value; }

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
