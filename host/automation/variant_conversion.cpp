#include "host/automation/variant_conversion.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/windows/utf16_text.h"

namespace {

std::string BstrToUtf8(BSTR text) {
  // A BSTR carries its length: a zero character inside is part of the text, as in script.
  return platform::Utf16ToUtf8(std::wstring_view(text, SysStringLen(text)));
}

// An object's string value, as String(object) gives it in script: what its default member
// answers when read as a property, as the automation layer's own conversion asks for it.
std::optional<ScriptValue> ObjectStringValue(IDispatch* object) {
  if (object == nullptr) {
    return std::nullopt;
  }
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  CVariant value;
  if (FAILED(object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                            &none, &value.Get(), nullptr, nullptr)) ||
      V_VT(&value.Get()) == VT_DISPATCH || V_VT(&value.Get()) == VT_UNKNOWN) {
    return std::nullopt;
  }
  return VariantToScriptValue(value.Get());
}

}  // namespace

std::optional<ScriptValue> VariantToScriptValue(const VARIANT& value) {
  switch (V_VT(&value)) {
    case VT_EMPTY:
      return std::monostate{};
    case VT_NULL:
      return CScriptNull{};
    case VT_BOOL:
      return V_BOOL(&value) != VARIANT_FALSE;
    case VT_BSTR:
      return BstrToUtf8(V_BSTR(&value));
    case VT_I1:
      return static_cast<double>(V_I1(&value));
    case VT_UI1:
      return static_cast<double>(V_UI1(&value));
    case VT_I2:
      return static_cast<double>(V_I2(&value));
    case VT_UI2:
      return static_cast<double>(V_UI2(&value));
    case VT_I4:
      return static_cast<double>(V_I4(&value));
    case VT_UI4:
      return static_cast<double>(V_UI4(&value));
    case VT_INT:
      return static_cast<double>(V_INT(&value));
    case VT_UINT:
      return static_cast<double>(V_UINT(&value));
    case VT_I8:
      return static_cast<double>(V_I8(&value));
    case VT_UI8:
      return static_cast<double>(V_UI8(&value));
    case VT_R4:
      return static_cast<double>(V_R4(&value));
    case VT_R8:
      return V_R8(&value);
    case VT_DISPATCH:
      return ObjectStringValue(V_DISPATCH(&value));
    case VT_BYREF | VT_VARIANT:
      if (V_VARIANTREF(&value) == nullptr) {
        return std::nullopt;
      }
      return VariantToScriptValue(*V_VARIANTREF(&value));
    default:
      return std::nullopt;
  }
}

bool ScriptValueToVariant(const ScriptValue& value, VARIANT& out) {
  VariantInit(&out);
  if (std::holds_alternative<CScriptNull>(value)) {
    V_VT(&out) = VT_NULL;
  } else if (auto* flag = std::get_if<bool>(&value)) {
    V_VT(&out) = VT_BOOL;
    V_BOOL(&out) = *flag ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (auto* number = std::get_if<double>(&value)) {
    if (std::nearbyint(*number) == *number && *number >= std::numeric_limits<std::int32_t>::min() &&
        *number <= std::numeric_limits<std::int32_t>::max()) {
      V_VT(&out) = VT_I4;
      V_I4(&out) = static_cast<std::int32_t>(*number);
    } else {
      V_VT(&out) = VT_R8;
      V_R8(&out) = *number;
    }
  } else if (auto* text = std::get_if<std::string>(&value)) {
    const std::wstring wide = platform::Utf8ToUtf16(*text);
    BSTR string = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (string == nullptr) {
      return false;
    }
    V_VT(&out) = VT_BSTR;
    V_BSTR(&out) = string;
  }
  return true;
}
