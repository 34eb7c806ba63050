#pragma once

#include <oaidl.h>

#include <optional>

#include "host/protocol/script_value.h"

// The automation layer's values and the bridge's script values, both ways. The bridge coerces a
// script value with its own rules (host/bridge/coercion.h), never with VariantChangeType, whose
// locale rules and overflow checks differ from them ("1,5" becomes 15 under Wine's rules), so that
// a page gets the same answers from both systems.

// A script engine's argument as a script value: a string (UTF-16, lone surrogates and all) as its
// UTF-8, a number of any width as a double, a boolean, VT_EMPTY (undefined), VT_NULL (null). An
// object or a function (VT_DISPATCH) as its string value, as the Linux bridge takes any other
// object; VT_BYREF of a VARIANT as what it points to. Nullopt for what script never passes
// (currency, dates, arrays, errors, a null object): the call then fails with a type mismatch.
std::optional<ScriptValue> VariantToScriptValue(const VARIANT& value);

// A script value as a VARIANT for script: undefined as VT_EMPTY, an integral number that fits 32
// bits as VT_I4 and any other as VT_R8, a string as a new BSTR (empty, never null, for ""). False
// when the string could not be allocated; `out` is then VT_EMPTY. `out` must be empty or cleared.
bool ScriptValueToVariant(const ScriptValue& value, VARIANT& out);

// A VARIANT cleared when it goes.
class CVariant {
 public:
  CVariant() { VariantInit(&m_value); }
  ~CVariant() { VariantClear(&m_value); }
  CVariant(const CVariant&) = delete;
  CVariant& operator=(const CVariant&) = delete;

  VARIANT& Get() { return m_value; }
  const VARIANT& Get() const { return m_value; }

 private:
  VARIANT m_value;
};
