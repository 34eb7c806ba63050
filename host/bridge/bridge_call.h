#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/host_context.h"
#include "host/bridge/bridge_types.h"
#include "host/bridge/bridge_window.h"
#include "host/bridge/coercion.h"
#include "platform/result.h"

// Whether a call's service reported a failure (0, "", a failure word), and why when the service
// said. Only the page author's failure trace reads it; script gets the ordinary result.
struct CBridgeFailure {
  bool m_failed = false;
  std::optional<std::string> m_cause;  // as the failing layer describes it
};

// What every method's wrapper gets besides its arguments: the host context, the window whose
// page made the call, and where the wrapper notes a failure of its service.
struct CBridgeContext {
  CHostContext& m_host;
  IBridgeWindow& m_window;
  CBridgeFailure& m_failure;

  void NoteFailure() const { m_failure = {true, std::nullopt}; }
  // `cause` is a platform::CError or the error of a layer above it: anything that can
  // Describe() itself.
  template <typename E>
  void NoteFailure(const E& cause) const {
    m_failure = {true, cause.Describe()};
  }
};

// The page learns only whether a step was done: 1 or 0, never the cause; the cause goes to the
// failure trace.
template <typename E>
std::int32_t OneOrZero(const CBridgeContext& context, const platform::CResult<void, E>& done) {
  if (!done) {
    context.NoteFailure(done.error());
    return 0;
  }
  return 1;
}

// For services that answer a failure with the empty string and keep its cause to themselves (an
// empty text read is noted too: the page cannot tell it apart either).
inline std::string EmptyNotedAsFailure(const CBridgeContext& context, std::string text) {
  if (text.empty()) {
    context.NoteFailure();
  }
  return text;
}

// A wrapper's result when it may raise an error into script instead of answering.
template <typename T>
using BridgeResult = platform::CResult<T, BridgeError>;

// The bridge type of a wrapper's parameter or result type. Every wrapper is a plain function
//   Result Bridge_name(const CBridgeContext&, Parameter...)
// whose parameters are const std::string&, const CBridgePath&, std::int32_t or bool and whose
// result is std::string, std::int32_t, void or a BridgeResult of the first two.
template <typename T>
struct CBridgeTypeOf;
template <>
struct CBridgeTypeOf<std::string> : std::integral_constant<BridgeType, BridgeType::String> {};
template <>
struct CBridgeTypeOf<CBridgePath> : std::integral_constant<BridgeType, BridgeType::Path> {};
template <>
struct CBridgeTypeOf<std::int32_t> : std::integral_constant<BridgeType, BridgeType::Integer> {};
template <>
struct CBridgeTypeOf<bool> : std::integral_constant<BridgeType, BridgeType::Boolean> {};
template <>
struct CBridgeTypeOf<void> : std::integral_constant<BridgeType, BridgeType::None> {};
template <typename T>
struct CBridgeTypeOf<BridgeResult<T>> : CBridgeTypeOf<T> {};

// Runs a method whose arguments have passed the count check. The arguments are used up: each
// is released once coerced, so that a long string is not held in both forms while the method
// runs.
using BridgeInvoker = CBridgeOutcome (*)(const CBridgeContext& context,
                                         std::span<ScriptValue> arguments);

// Everything a table row needs, read off the wrapper's own signature: its parameter types, its
// result type, and an invoker that coerces each argument to exactly the type the wrapper takes,
// so a row can never disagree with its wrapper.
template <auto Wrapper>
struct CBridgeAdapter;

template <typename Result, typename... Parameters,
          Result (*Wrapper)(const CBridgeContext&, Parameters...)>
struct CBridgeAdapter<Wrapper> {
  static constexpr std::array<BridgeType, sizeof...(Parameters)> kParameters = {
      CBridgeTypeOf<std::remove_cvref_t<Parameters>>::value...};
  static constexpr BridgeType kResult = CBridgeTypeOf<Result>::value;

  static CBridgeOutcome Invoke(const CBridgeContext& context, std::span<ScriptValue> arguments) {
    return InvokeWith(context, arguments, std::index_sequence_for<Parameters...>{});
  }

 private:
  template <typename T>
  static std::optional<T> Coerce(ScriptValue& value) {
    auto coerced = CoerceArgument(value, CBridgeTypeOf<T>::value);
    value = std::monostate{};
    if (!coerced) {
      return std::nullopt;
    }
    if (T* typed = std::get_if<T>(&*coerced)) {
      return std::move(*typed);
    }
    return std::nullopt;
  }

  template <std::size_t... Index>
  static CBridgeOutcome InvokeWith(const CBridgeContext& context,
                                   [[maybe_unused]] std::span<ScriptValue> arguments,
                                   std::index_sequence<Index...>) {
    // Coerced one after another, as script passed them; the first that fails stops the call.
    std::tuple<std::optional<std::remove_cvref_t<Parameters>>...> coerced;
    bool allCoerced = true;
    ((allCoerced = allCoerced && (std::get<Index>(coerced) =
                                      Coerce<std::remove_cvref_t<Parameters>>(arguments[Index]))
                                     .has_value()),
     ...);
    if (!allCoerced) {
      return BridgeError::TypeMismatch;
    }
    if ((NamesNothing(*std::get<Index>(coerced)) || ...)) {
      return FailureAnswer();
    }
    if constexpr (std::is_void_v<Result>) {
      Wrapper(context, *std::get<Index>(coerced)...);
      return {};
    } else {
      return ToOutcome(Wrapper(context, *std::get<Index>(coerced)...));
    }
  }

  template <typename T>
  static bool NamesNothing(const T& argument) {
    if constexpr (std::is_same_v<T, CBridgePath>) {
      return argument.m_namesNothing;
    } else {
      return false;
    }
  }

  // What a method answers when its step was not done: 0, "" or no value.
  static CBridgeOutcome FailureAnswer() {
    if constexpr (kResult == BridgeType::String) {
      return CBridgeOutcome(std::string());
    } else if constexpr (kResult == BridgeType::Integer) {
      return CBridgeOutcome(std::int32_t{0});
    } else {
      return {};
    }
  }

  template <typename T>
  static CBridgeOutcome ToOutcome(T value) {
    return CBridgeOutcome(std::move(value));
  }
  template <typename T>
  static CBridgeOutcome ToOutcome(BridgeResult<T> result) {
    if (!result) {
      return result.error();
    }
    return CBridgeOutcome(std::move(*result));
  }
};
