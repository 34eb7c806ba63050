#include "host/automation/bridge_dispatch.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "host/automation/variant_conversion.h"
#include "host/bridge/bridge_table.h"
#include "host/bridge/dispatch.h"
#include "platform/windows/utf16_text.h"

namespace {

// The HRESULT that script sees as e.number for each of the bridge's errors.
HRESULT ErrorCode(BridgeError error) {
  switch (error) {
    case BridgeError::UnknownName:
      return DISP_E_UNKNOWNNAME;
    case BridgeError::BadParamCount:
      return DISP_E_BADPARAMCOUNT;
    case BridgeError::ParamNotOptional:
      return DISP_E_PARAMNOTOPTIONAL;
    case BridgeError::TypeMismatch:
      return DISP_E_TYPEMISMATCH;
    case BridgeError::InvalidArgument:
      return E_INVALIDARG;
    case BridgeError::OutOfMemory:
      return E_OUTOFMEMORY;
    case BridgeError::NotImplemented:
      return E_NOTIMPL;
  }
  return E_FAIL;
}

// Raises "<method>: <code>" into script. Without an EXCEPINFO to fill, the caller gets the code
// itself, so that it still learns what failed. Allocates nothing but the strings it hands over:
// it also reports running out of memory.
HRESULT RaiseError(EXCEPINFO* exception, std::string_view method, HRESULT code,
                   std::string_view codeName) noexcept {
  if (exception == nullptr) {
    return code;
  }
  *exception = EXCEPINFO{};
  exception->scode = code;
  exception->bstrSource = SysAllocString(L"kestrane");
  // The table's names and the codes' names are ASCII: widened one by one.
  constexpr std::string_view kSeparator = ": ";
  const std::size_t length = method.size() + kSeparator.size() + codeName.size();
  if (BSTR description = SysAllocStringLen(nullptr, static_cast<UINT>(length))) {
    OLECHAR* out = description;
    for (std::string_view part : {method, kSeparator, codeName}) {
      for (char c : part) {
        *out++ = static_cast<OLECHAR>(c);
      }
    }
    exception->bstrDescription = description;
  }
  return DISP_E_EXCEPTION;
}

HRESULT RaiseError(EXCEPINFO* exception, std::string_view method, BridgeError error) noexcept {
  return RaiseError(exception, method, ErrorCode(error), BridgeErrorName(error));
}

// The arguments in script order. Only converted when their count is the method's: a call with
// too many or too few fails on its count alone, and the values do not matter, so it gets as many
// placeholders as tell which (a call with a thousand long strings converts none of them).
// Nullopt when one cannot be had as a script value.
std::optional<std::vector<ScriptValue>> ScriptArguments(const DISPPARAMS& parameters,
                                                        std::size_t expected) {
  const std::size_t count = parameters.cArgs;
  if (count != expected) {
    return std::vector<ScriptValue>(std::min(count, expected + 1));
  }
  std::vector<ScriptValue> arguments(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto value = VariantToScriptValue(parameters.rgvarg[count - 1 - i]);
    if (!value) {
      return std::nullopt;
    }
    arguments[i] = std::move(*value);
  }
  return arguments;
}

}  // namespace

CComRef<CBridgeDispatch> CBridgeDispatch::Create(CHostContext& host, IBridgeWindow& window) {
  return CComRef<CBridgeDispatch>::Adopt(new CBridgeDispatch(host, window));
}

CBridgeDispatch::CBridgeDispatch(CHostContext& host, IBridgeWindow& window)
    : m_host(&host), m_window(&window) {}

void CBridgeDispatch::Disconnect() {
  m_host = nullptr;
  m_window = nullptr;
}

HRESULT CBridgeDispatch::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  // Script engines ask for IDispatchEx first and fall back to IDispatch: the bridge has no
  // members to add or delete.
  if (iid != IID_IUnknown && iid != IID_IDispatch) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG CBridgeDispatch::AddRef() {
  return ++m_references;
}

ULONG CBridgeDispatch::Release() {
  const ULONG left = --m_references;
  if (left == 0) {
    delete this;
  }
  return left;
}

HRESULT CBridgeDispatch::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) {
    return E_POINTER;
  }
  *count = 0;
  return S_OK;
}

HRESULT CBridgeDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) {
  if (typeInfo != nullptr) {
    *typeInfo = nullptr;
  }
  return DISP_E_BADINDEX;
}

HRESULT CBridgeDispatch::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (iid != IID_NULL) {
    return DISP_E_UNKNOWNINTERFACE;
  }
  if (names == nullptr || ids == nullptr) {
    return E_POINTER;
  }
  HRESULT answer = S_OK;
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    // The names after the first would be named arguments, which no method has.
    std::optional<int> id;
    if (i == 0 && names[0] != nullptr) {
      try {
        id = LookUpBridgeMethod(platform::Utf16ToUtf8(names[0]));
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
    if (id) {
      ids[i] = *id;
    } else {
      answer = DISP_E_UNKNOWNNAME;
    }
  }
  return answer;
}

HRESULT CBridgeDispatch::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters,
                                VARIANT* result, EXCEPINFO* exception, UINT*) {
  if (iid != IID_NULL) {
    return DISP_E_UNKNOWNINTERFACE;
  }
  const auto& table = BridgeMethodTable();
  // Not a call of a method (a property read or write): the bridge has no properties.
  if (id < 1 || id > static_cast<DISPID>(table.size()) || (flags & DISPATCH_METHOD) == 0) {
    return DISP_E_MEMBERNOTFOUND;
  }
  if (parameters == nullptr || (parameters->cArgs != 0 && parameters->rgvarg == nullptr)) {
    return E_POINTER;
  }
  if (parameters->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  const CBridgeMethod& method = table[id - 1];
  if (m_host == nullptr) {
    return RaiseError(exception, method.m_name, E_ABORT, "E_ABORT");
  }
  // The window may end the page's last reference inside the call (a nested message loop).
  CComRef<CBridgeDispatch> keepAlive = CComRef<CBridgeDispatch>::Share(this);
  try {
    auto arguments = ScriptArguments(*parameters, method.m_parameters.size());
    if (!arguments) {
      return RaiseError(exception, method.m_name, BridgeError::TypeMismatch);
    }
    CInvocationResult invocation =
        InvokeBridgeMethod(id, std::move(*arguments), *m_host, *m_window);
    if (invocation.m_error) {
      return RaiseError(exception, method.m_name, *invocation.m_error);
    }
    if (result != nullptr && !ScriptValueToVariant(invocation.m_value, *result)) {
      return RaiseError(exception, method.m_name, BridgeError::OutOfMemory);
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return RaiseError(exception, method.m_name, BridgeError::OutOfMemory);
  }
}
