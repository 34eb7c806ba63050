#include "host/automation/page_script.h"

#include <optional>
#include <vector>

#include "host/automation/variant_conversion.h"
#include "host/page_calls/copy_progress_call.h"
#include "platform/code_page.h"
#include "platform/windows/utf16_text.h"

namespace {

// The dispatch id of the page's global `name`, or nullopt when it has none.
std::optional<DISPID> GlobalId(IDispatch* script, const std::string& name) {
  if (script == nullptr) {
    return std::nullopt;
  }
  std::wstring wide = platform::Utf8ToUtf16(platform::AnsiToUtf8(name));
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) {
    return std::nullopt;
  }
  return id;
}

}  // namespace

bool CPageScript::HasFunction(const std::string& name) const {
  return GlobalId(m_script.Get(), name).has_value();
}

bool CPageScript::CallFunction(const std::string& name,
                               std::span<const ScriptValue> arguments) const {
  // Looked up once: the page cannot change between the test and the call.
  const auto id = GlobalId(m_script.Get(), name);
  if (!id) {
    return false;
  }
  // DISPPARAMS holds the arguments last first.
  std::vector<CVariant> values(arguments.size());
  std::vector<VARIANT> reversed(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!ScriptValueToVariant(arguments[i], values[i].Get())) {
      return false;
    }
    reversed[arguments.size() - 1 - i] = values[i].Get();
  }
  DISPPARAMS parameters = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                           static_cast<UINT>(reversed.size()), 0};
  // The function's value and any error it raises stay with the page.
  CVariant result;
  EXCEPINFO exception = {};
  m_script->Invoke(*id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &parameters,
                   &result.Get(), &exception, nullptr);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return true;
}

bool CPageScript::CallCopyProgress(unsigned message, std::uint32_t wParam,
                                   std::uint32_t lParam) const {
  auto call = CopyProgressCall(message, wParam, lParam);
  if (!call) {
    return false;
  }
  std::vector<ScriptValue> arguments;
  for (std::int32_t argument : call->m_arguments) {
    arguments.emplace_back(static_cast<double>(argument));
  }
  return CallFunction(std::string(call->m_function), arguments);
}
