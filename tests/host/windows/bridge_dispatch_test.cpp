// The bridge's IDispatch called directly, with VARIANTs as a script engine passes them.
#include "host/automation/bridge_dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/automation/variant_conversion.h"
#include "host/bridge/bridge_table.h"
#include "platform/code_page.h"
#include "platform/windows/utf16_text.h"
#include "tests/host/coercion_cases.h"
#include "tests/host/recording_window.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::string_literals;

// Arguments in script order, cleared when they go.
class CArguments {
 public:
  CArguments() = default;
  CArguments(const CArguments&) = delete;
  CArguments& operator=(const CArguments&) = delete;
  ~CArguments() {
    for (VARIANT& value : m_values) {
      VariantClear(&value);
    }
  }
  CArguments& Add(VARIANT value) {
    m_values.push_back(value);
    return *this;
  }
  // Each value as Wine's JScript passes it (seen under Wine 8.0): a string as VT_BSTR, an
  // integral number in 32 bits as VT_I4 and any other as VT_R8, VT_BOOL, undefined as VT_EMPTY,
  // null as VT_NULL.
  CArguments& Add(const ScriptValue& value) {
    VARIANT variant;
    VariantInit(&variant);
    if (std::holds_alternative<CScriptNull>(value)) {
      V_VT(&variant) = VT_NULL;
    } else if (auto* flag = std::get_if<bool>(&value)) {
      V_VT(&variant) = VT_BOOL;
      V_BOOL(&variant) = *flag ? VARIANT_TRUE : VARIANT_FALSE;
    } else if (auto* number = std::get_if<double>(&value)) {
      if (std::trunc(*number) == *number && std::fabs(*number) < 2147483648.0) {
        V_VT(&variant) = VT_I4;
        V_I4(&variant) = static_cast<LONG>(*number);
      } else {
        V_VT(&variant) = VT_R8;
        V_R8(&variant) = *number;
      }
    } else if (auto* text = std::get_if<std::string>(&value)) {
      std::wstring wide = platform::Utf8ToUtf16(*text);
      V_VT(&variant) = VT_BSTR;
      V_BSTR(&variant) = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    return Add(variant);
  }
  CArguments& Add(const char* text) { return Add(ScriptValue(std::string(text))); }
  CArguments& Add(double number) { return Add(ScriptValue(number)); }
  CArguments& Add(bool flag) { return Add(ScriptValue(flag)); }

  std::vector<VARIANT> LastFirst() const { return {m_values.rbegin(), m_values.rend()}; }

 private:
  std::vector<VARIANT> m_values;
};

// What one Invoke gave.
struct CAnswer {
  HRESULT m_code = E_FAIL;
  std::unique_ptr<CVariant> m_result = std::make_unique<CVariant>();
  HRESULT m_scode = S_OK;
  std::string m_description;  // UTF-8

  std::string Text() const {
    const VARIANT& value = m_result->Get();
    if (V_VT(&value) != VT_BSTR || V_BSTR(&value) == nullptr) {
      return "<not a string>";
    }
    return platform::Utf16ToUtf8(std::wstring_view(V_BSTR(&value), SysStringLen(V_BSTR(&value))));
  }
};

DISPID IdOf(IDispatch* object, const std::wstring& name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
  DISPID id = DISPID_UNKNOWN;
  object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  return id;
}

CAnswer Invoke(IDispatch* object, DISPID id, const CArguments& arguments,
               WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET) {
  std::vector<VARIANT> values = arguments.LastFirst();
  DISPPARAMS parameters = {values.empty() ? nullptr : values.data(), nullptr,
                           static_cast<UINT>(values.size()), 0};
  CAnswer answer;
  EXCEPINFO exception = {};
  answer.m_code = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                 &answer.m_result->Get(), &exception, nullptr);
  answer.m_scode = exception.scode;
  if (exception.bstrDescription != nullptr) {
    answer.m_description = platform::Utf16ToUtf8(exception.bstrDescription);
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return answer;
}

CAnswer Call(IDispatch* object, const char* method, const CArguments& arguments) {
  return Invoke(object, IdOf(object, platform::Utf8ToUtf16(method)), arguments);
}

// The failure that script's catch sees: DISP_E_EXCEPTION, e.number and e.message.
void ExpectRaised(const CAnswer& answer, HRESULT code, const std::string& message) {
  EXPECT_EQ(answer.m_code, DISP_E_EXCEPTION) << message;
  EXPECT_EQ(answer.m_scode, code) << message;
  EXPECT_EQ(answer.m_description, message);
}

// An object with a default value, as script's objects have: what String(object) gives.
class CValueObject final : public IDispatch {
 public:
  explicit CValueObject(const wchar_t* value) : m_value(value) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IDispatch) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override { return --m_references; }  // on the test's stack
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != DISPID_VALUE || (flags & DISPATCH_PROPERTYGET) == 0 || m_value == nullptr) {
      return DISP_E_MEMBERNOTFOUND;
    }
    V_VT(result) = VT_BSTR;
    V_BSTR(result) = SysAllocString(m_value);
    return S_OK;
  }
  ULONG m_references = 1;

 private:
  const wchar_t* m_value;
};

VARIANT Typed(VARTYPE type, auto set) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = type;
  set(value);
  return value;
}

VARIANT Bstr(std::wstring_view text) {
  return Typed(VT_BSTR, [&](VARIANT& v) {
    V_BSTR(&v) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  });
}

VARIANT Object(IDispatch* object) {
  if (object != nullptr) {
    object->AddRef();
  }
  return Typed(VT_DISPATCH, [&](VARIANT& v) { V_DISPATCH(&v) = object; });
}

class BridgeDispatch : public ::testing::Test {
 protected:
  IDispatch* Bridge() { return m_external->Dispatch(); }

  CTempFolder m_folder;
  CHostContext m_host{nullptr, m_folder.Slashed()};
  CRecordingWindow m_window;
  std::unique_ptr<CBridgeExternal> m_external = std::make_unique<CBridgeExternal>(m_host, m_window);
};

// Where each parameter type can be seen arriving: a window method that takes it, its position,
// and the other arguments that the method needs.
struct CProbe {
  const char* m_method;
  std::size_t m_position;
  std::size_t m_count;
};

CProbe ProbeFor(BridgeType type) {
  switch (type) {
    case BridgeType::String:
      return {"dialog_selectFile", 0, 1};
    case BridgeType::Path:
      return {"dialog_open", 0, 8};
    case BridgeType::Integer:
      return {"dialog_open", 1, 8};
    default:
      return {"dialog_open", 5, 8};
  }
}

// Calls the probe for `type` with `value` at its position (ordinary values elsewhere) and gives
// the coerced argument as the window received it, or nullopt when the call raised a type mismatch.
std::optional<BridgeArgument> Coerced(IDispatch* bridge, CRecordingWindow& window, BridgeType type,
                                      VARIANT value, const std::string& what) {
  const CProbe probe = ProbeFor(type);
  CArguments arguments;
  for (std::size_t i = 0; i < probe.m_count; ++i) {
    if (i == probe.m_position) {
      arguments.Add(value);
    } else {
      arguments.Add(i == 0 ? ScriptValue("page.htm"s) : ScriptValue(0.0));
    }
  }
  window = CRecordingWindow{};
  CAnswer answer = Call(bridge, probe.m_method, arguments);
  if (answer.m_code == DISP_E_EXCEPTION) {
    EXPECT_EQ(answer.m_description, probe.m_method + ": DISP_E_TYPEMISMATCH"s) << what;
    EXPECT_EQ(answer.m_scode, DISP_E_TYPEMISMATCH) << what;
    EXPECT_EQ(window.m_fileSelections + window.m_dialogs, 0) << what << ": the method ran";
    return std::nullopt;
  }
  EXPECT_EQ(answer.m_code, S_OK) << what;
  switch (type) {
    case BridgeType::String:
      return window.m_filter;
    case BridgeType::Path:
      // A path that names nothing: the method answers its failure without running.
      if (window.m_dialogs == 0) {
        EXPECT_EQ(V_VT(&answer.m_result->Get()), VT_I4) << what;
        EXPECT_EQ(V_I4(&answer.m_result->Get()), 0) << what;
        return CBridgePath{"", true};
      }
      return CBridgePath{window.m_request.m_page};
    case BridgeType::Integer:
      return window.m_request.m_x;
    default:
      return window.m_request.m_modeless;
  }
}

TEST_F(BridgeDispatch, VariantsAreCoercedAsTheLinuxCoercionTableSays) {
  for (const auto& c : coercion_cases::kCoercionCases) {
    CArguments one;
    one.Add(c.value);
    VARIANT value = one.LastFirst()[0];
    VARIANT copy;
    VariantInit(&copy);
    VariantCopy(&copy, &value);
    EXPECT_EQ(Coerced(Bridge(), m_window, c.type, copy, c.what), c.expected) << c.what;
  }
}

TEST_F(BridgeDispatch, VariantsOnlyAnEngineGivesAreTakenAsTheirScriptValues) {
  CValueObject object(L"[object Object]");
  CValueObject noValue(nullptr);
  VARIANT inner = Typed(VT_I4, [](VARIANT& v) { V_I4(&v) = 12; });
  const struct {
    const char* what;
    VARIANT value;
    BridgeType type;
    std::optional<BridgeArgument> expected;
  } cases[] = {
      {"a 16-bit integer", Typed(VT_I2, [](VARIANT& v) { V_I2(&v) = -7; }), BridgeType::Integer,
       std::int32_t{-7}},
      {"a single-precision half rounds to even", Typed(VT_R4, [](VARIANT& v) { V_R4(&v) = 2.5f; }),
       BridgeType::Integer, std::int32_t{2}},
      {"a 64-bit integer beyond 32 bits as text",
       Typed(VT_I8, [](VARIANT& v) { V_I8(&v) = 3000000000LL; }), BridgeType::String,
       "3000000000"s},
      {"a 64-bit integer beyond 32 bits as an integer",
       Typed(VT_I8, [](VARIANT& v) { V_I8(&v) = 3000000000LL; }), BridgeType::Integer,
       std::nullopt},
      {"a fraction whose text VariantChangeType would write with the locale's comma",
       Typed(VT_R8, [](VARIANT& v) { V_R8(&v) = 0.5; }), BridgeType::String, "0.5"s},
      {"numeric text with a comma is no number", Bstr(L"1,5"), BridgeType::Integer, std::nullopt},
      {"a variant by reference",
       Typed(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { V_VARIANTREF(&v) = &inner; }),
       BridgeType::Integer, std::int32_t{12}},
      {"an object as its string value", Object(&object), BridgeType::String, "[object Object]"s},
      {"an object as a path", Object(&object), BridgeType::Path, CBridgePath{"[object Object]"}},
      {"an object's string value is no integer", Object(&object), BridgeType::Integer,
       std::nullopt},
      {"an object without a value", Object(&noValue), BridgeType::String, std::nullopt},
      {"a null object", Object(nullptr), BridgeType::String, std::nullopt},
      {"a lone surrogate is a character windows-1251 lacks", Bstr(L"a\xD800"), BridgeType::String,
       "a?"s},
      {"a zero character inside a string ends it", Bstr(std::wstring_view(L"ab\0c", 4)),
       BridgeType::String, "ab"s},
      {"a zero character inside a path names nothing", Bstr(std::wstring_view(L"a\0b", 3)),
       BridgeType::Path, CBridgePath{"", true}},
      {"a null BSTR is the empty string", Typed(VT_BSTR, [](VARIANT& v) { V_BSTR(&v) = nullptr; }),
       BridgeType::String, ""s},
      {"a date", Typed(VT_DATE, [](VARIANT& v) { V_DATE(&v) = 1.0; }), BridgeType::String,
       std::nullopt},
      {"currency", Typed(VT_CY, [](VARIANT& v) { V_CY(&v).int64 = 10000; }), BridgeType::Integer,
       std::nullopt},
      {"an error value", Typed(VT_ERROR, [](VARIANT& v) { V_ERROR(&v) = DISP_E_PARAMNOTFOUND; }),
       BridgeType::Boolean, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Coerced(Bridge(), m_window, c.type, c.value, c.what), c.expected) << c.what;
  }
  EXPECT_EQ(object.m_references, 1u) << "every reference to an argument is given back";
}

TEST_F(BridgeDispatch, EveryMethodRefusesTooFewAndTooManyArgumentsBeforeItRuns) {
  const auto& table = BridgeMethodTable();
  for (const auto& method : table) {
    const std::string name(method.m_name);
    const std::size_t count = method.m_parameters.size();
    if (count > 0) {
      CArguments fewer;
      for (std::size_t i = 0; i + 1 < count; ++i) {
        fewer.Add("x");
      }
      ExpectRaised(Call(Bridge(), name.c_str(), fewer), DISP_E_PARAMNOTOPTIONAL,
                   name + ": DISP_E_PARAMNOTOPTIONAL");
    }
    CArguments more;
    for (std::size_t i = 0; i <= count; ++i) {
      more.Add("x");
    }
    ExpectRaised(Call(Bridge(), name.c_str(), more), DISP_E_BADPARAMCOUNT,
                 name + ": DISP_E_BADPARAMCOUNT");
  }
  EXPECT_EQ(m_window.m_dialogs + m_window.m_closes + m_window.m_terminations, 0);
  EXPECT_EQ(m_window.m_caption, "");
}

TEST_F(BridgeDispatch, ResultsComeBackAsTheirVariants) {
  m_window.m_folderAnswer = "C:\\\xCC\xE8\xF0\\";
  CAnswer folder = Call(Bridge(), "dialog_selectFolder", CArguments());
  EXPECT_EQ(V_VT(&folder.m_result->Get()), VT_BSTR);
  EXPECT_EQ(folder.Text(), "C:\\Мир\\");

  m_window.m_folderAnswer.clear();
  CAnswer empty = Call(Bridge(), "DIALOG_SELECTFOLDER", CArguments());
  ASSERT_EQ(V_VT(&empty.m_result->Get()), VT_BSTR);
  EXPECT_NE(V_BSTR(&empty.m_result->Get()), nullptr) << "an empty string, never a null one";
  EXPECT_EQ(SysStringLen(V_BSTR(&empty.m_result->Get())), 0u);

  CAnswer opened = Call(
      Bridge(), "dialog_open",
      CArguments().Add("p.htm").Add(1.0).Add(2.0).Add(3.0).Add(4.0).Add(true).Add(false).Add(true));
  EXPECT_EQ(V_VT(&opened.m_result->Get()), VT_I4);
  EXPECT_EQ(V_I4(&opened.m_result->Get()), 1);

  CAnswer none = Call(Bridge(), "app_set_caption", CArguments().Add("Окно"));
  EXPECT_EQ(none.m_code, S_OK);
  EXPECT_EQ(V_VT(&none.m_result->Get()), VT_EMPTY);
  EXPECT_EQ(m_window.m_caption, platform::Utf8ToAnsi("Окно"));

  CAnswer order =
      Call(Bridge(), "get_orderNumber", CArguments().Add(1.0).Add(2.0).Add(3.0).Add("A"));
  ExpectRaised(order, E_INVALIDARG, "get_orderNumber: E_INVALIDARG");
}

TEST_F(BridgeDispatch, NamesAreLookedUpCaseBlindWithTheTablesIds) {
  const auto& table = BridgeMethodTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(IdOf(Bridge(), platform::Utf8ToUtf16(std::string(table[i].m_name))),
              static_cast<DISPID>(i + 1));
  }
  EXPECT_EQ(IdOf(Bridge(), L"FS_LIST"), 2);
  EXPECT_EQ(IdOf(Bridge(), L"fs_archive_read"), DISPID_UNKNOWN);

  LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"fs_archive_read")};
  DISPID id = 0;
  EXPECT_EQ(Bridge()->GetIDsOfNames(IID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // A named argument: the bridge's methods have none.
  LPOLESTR withArgument[] = {const_cast<LPOLESTR>(L"fs_list"), const_cast<LPOLESTR>(L"mode")};
  DISPID ids[2] = {};
  EXPECT_EQ(Bridge()->GetIDsOfNames(IID_NULL, withArgument, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(BridgeDispatch, OnlyACallIsAnswered) {
  const DISPID setRoot = IdOf(Bridge(), L"fs_setRoot");
  EXPECT_EQ(Invoke(Bridge(), setRoot, CArguments().Add(""), DISPATCH_METHOD).m_code, S_OK);
  // Reading a method as a property: script's typeof then says "unknown".
  EXPECT_EQ(Invoke(Bridge(), setRoot, CArguments(), DISPATCH_PROPERTYGET).m_code,
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Invoke(Bridge(), setRoot, CArguments().Add(""), DISPATCH_PROPERTYPUT).m_code,
            DISP_E_MEMBERNOTFOUND);
  for (DISPID outside : {DISPID(DISPID_VALUE), DISPID(28), DISPID(DISPID_UNKNOWN)}) {
    EXPECT_EQ(Invoke(Bridge(), outside, CArguments()).m_code, DISP_E_MEMBERNOTFOUND) << outside;
  }

  // Named arguments, and a caller that takes no EXCEPINFO: the code itself.
  VARIANT argument = Bstr(L"");
  DISPID named = 1;
  DISPPARAMS parameters = {&argument, &named, 1, 1};
  EXPECT_EQ(Bridge()->Invoke(setRoot, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr,
                             nullptr),
            DISP_E_NONAMEDARGS);
  parameters = {&argument, nullptr, 1, 0};
  EXPECT_EQ(Bridge()->Invoke(IdOf(Bridge(), L"fs_list"), IID_NULL, 0, DISPATCH_METHOD, &parameters,
                             nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTOPTIONAL);
  VariantClear(&argument);

  IUnknown* extended = nullptr;
  const IID dispatchEx = {
      0xA6EF9860, 0xC720, 0x11D0, {0x93, 0x37, 0x00, 0xA0, 0xC9, 0x0D, 0xCA, 0xA9}};
  EXPECT_EQ(Bridge()->QueryInterface(dispatchEx, reinterpret_cast<void**>(&extended)),
            E_NOINTERFACE);
  EXPECT_EQ(extended, nullptr);
}

TEST_F(BridgeDispatch, ThousandsOfArgumentsAreRefusedAndTheObjectServesOn) {
  CArguments many;
  for (int i = 0; i < 1025; ++i) {
    many.Add(std::string(1000, 'x'));
  }
  ExpectRaised(Call(Bridge(), "fs_setRoot", many), DISP_E_BADPARAMCOUNT,
               "fs_setRoot: DISP_E_BADPARAMCOUNT");
  CAnswer root = Call(Bridge(), "fs_setRoot", CArguments().Add("C:\\root\\"));
  EXPECT_EQ(root.Text(), "C:\\root\\");
}

TEST_F(BridgeDispatch, AfterTheWindowHasGoneACallAnswersAnErrorAndTouchesNothing) {
  IDispatch* heldByBrowser = Bridge();
  heldByBrowser->AddRef();
  auto window = std::make_unique<CRecordingWindow>();
  auto external = std::make_unique<CBridgeExternal>(m_host, *window);
  IDispatch* second = external->Dispatch();
  second->AddRef();

  m_external.reset();
  external.reset();
  CAnswer late = Call(second, "dialog_close", CArguments());
  ExpectRaised(late, E_ABORT, "dialog_close: E_ABORT");
  EXPECT_EQ(window->m_closes, 0);
  ExpectRaised(Call(heldByBrowser, "fs_setRoot", CArguments().Add("C:\\")), E_ABORT,
               "fs_setRoot: E_ABORT");
  EXPECT_EQ(m_host.m_rootDir, m_folder.Slashed()) << "the host context was left alone";
  // The last references: the objects go now.
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(heldByBrowser->Release(), 0u);
}

}  // namespace
