#include "tests/host/windows/script_engine.h"

#include <initguid.h>  // the engine's interface ids, which the import libraries lack

#include "host/automation/variant_conversion.h"
#include "platform/windows/utf16_text.h"

namespace {

// The engine's interface ids that mingw-w64's libuuid lacks (activscp.h only declares them).
constexpr IID kIActiveScriptParse = {
    0xc7ef7658, 0xe1ee, 0x480e, {0x97, 0xea, 0xd5, 0x2c, 0xb4, 0xd7, 0x6d, 0x17}};
constexpr IID kIActiveScriptProperty = {
    0x4954e0d0, 0xfbc7, 0x11d1, {0x84, 0x10, 0x00, 0x60, 0x08, 0xc3, 0xfb, 0xfc}};

// The engine's IE11-like mode. 0x503 is what Wine 8.0's own MSHTML asks of its JScript for a
// document in IE11 standards mode (ES5, let/const, Map/Set); in the default mode Wine's engine is
// ES3. Windows' IE11 runs pages in another engine altogether (jscript9), which a host cannot
// load this way, so this mode stands in for it under Wine only; a real Windows confirms the
// bridge with a page in the WebBrowser control.
constexpr LONG kWineIe11ScriptMode = 0x503;

std::string Text(BSTR text) {
  return text ? platform::Utf16ToUtf8(std::wstring_view(text, SysStringLen(text))) : "";
}

}  // namespace

// The engine's site: hands it `external` and keeps the errors it reports.
class CScriptEngine::CSite final : public IActiveScriptSite {
 public:
  explicit CSite(IDispatch* external) : m_external(CComRef<IDispatch>::Share(external)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IActiveScriptSite) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IActiveScriptSite*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) {
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetLCID(LCID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item,
                                        ITypeInfo** typeInfo) override {
    if (typeInfo != nullptr) {
      *typeInfo = nullptr;
    }
    if (item != nullptr) {
      *item = nullptr;
    }
    if (wcscmp(name, L"external") != 0) {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    if ((mask & SCRIPTINFO_IUNKNOWN) != 0 && item != nullptr) {
      m_external->AddRef();
      *item = m_external.Get();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override {
    EXCEPINFO exception = {};
    error->GetExceptionInfo(&exception);
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    error->GetSourcePosition(&context, &line, &column);
    m_errors.push_back(Text(exception.bstrDescription) + " (line " + std::to_string(line + 1) +
                       ")");
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

  std::vector<std::string> m_errors;

 private:
  ULONG m_references = 1;
  CComRef<IDispatch> m_external;
};

CScriptEngine::CScriptEngine(IDispatch* external) : m_site(new CSite(external)) {
  CLSID engineClass;
  if (FAILED(CLSIDFromProgID(L"JScript", &engineClass)) ||
      FAILED(CoCreateInstance(engineClass, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                              reinterpret_cast<void**>(m_engine.Out())))) {
    return;
  }
  if (auto property = m_engine.Query<IActiveScriptProperty>(kIActiveScriptProperty)) {
    VARIANT mode;
    V_VT(&mode) = VT_I4;
    V_I4(&mode) = kWineIe11ScriptMode;
    property->SetProperty(SCRIPTPROP_INVOKEVERSIONING, nullptr, &mode);
  }
  auto parse = m_engine.Query<IActiveScriptParse>(kIActiveScriptParse);
  if (!parse || FAILED(m_engine->SetScriptSite(m_site)) || FAILED(parse->InitNew()) ||
      FAILED(m_engine->AddNamedItem(L"external", SCRIPTITEM_ISVISIBLE)) ||
      FAILED(m_engine->SetScriptState(SCRIPTSTATE_STARTED))) {
    return;
  }
  m_parse = std::move(parse);
}

CScriptEngine::~CScriptEngine() {
  if (m_engine) {
    m_engine->Close();
  }
  m_parse.Reset();
  m_engine.Reset();
  m_site->Release();
}

HRESULT CScriptEngine::Run(const std::string& text) {
  if (!m_parse) {
    return E_UNEXPECTED;
  }
  const std::wstring code = platform::Utf8ToUtf16(text);
  EXCEPINFO exception = {};
  HRESULT answer = m_parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0,
                                            SCRIPTTEXT_ISVISIBLE, nullptr, &exception);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return answer;
}

std::string CScriptEngine::Evaluate(const std::string& text) {
  if (!m_parse) {
    return "error: no engine";
  }
  const std::wstring code = platform::Utf8ToUtf16(text);
  CVariant value;
  EXCEPINFO exception = {};
  HRESULT answer = m_parse->ParseScriptText(code.c_str(), nullptr, nullptr, nullptr, 0, 0,
                                            SCRIPTTEXT_ISEXPRESSION, &value.Get(), &exception);
  std::string description = Text(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  if (FAILED(answer)) {
    return "error: " + (description.empty() && !m_site->m_errors.empty() ? m_site->m_errors.back()
                                                                         : description);
  }
  if (V_VT(&value.Get()) == VT_EMPTY) {
    return "undefined";
  }
  if (FAILED(VariantChangeType(&value.Get(), &value.Get(), 0, VT_BSTR))) {
    return "error: no text";
  }
  return Text(V_BSTR(&value.Get()));
}

CComRef<IDispatch> CScriptEngine::Global() const {
  CComRef<IDispatch> global;
  if (m_engine) {
    m_engine->GetScriptDispatch(nullptr, global.Out());
  }
  return global;
}

const std::vector<std::string>& CScriptEngine::Errors() const {
  return m_site->m_errors;
}

CComApartment::CComApartment()
    : m_ready(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

CComApartment::~CComApartment() {
  if (m_ready) {
    CoUninitialize();
  }
}
