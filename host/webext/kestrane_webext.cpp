// The web-process extension: gives the main frame of a local document `window.external`, whose
// methods forward every call to the kestrane process, and runs the script kestrane asks for in
// that document.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/webext/page_connection.h"
#include "platform/ascii_text.h"

namespace {

struct CExtensionSettings {
  std::string m_socketPath;
  std::string m_token;
};
CExtensionSettings g_settings;

// One page of this process: its connection and the script context of its current local
// document (none while it shows anything else).
struct CPageState {
  std::unique_ptr<CPageConnection> m_connection;
  JSCContext* m_context = nullptr;
  // Counts the documents the page has shown: a call that outlives its document sees it change.
  std::uint64_t m_document = 0;
  // The document whose unload handlers are running (0 when none): WebKit is then tearing that
  // document down, and running its main loop there (a live call) could start another load or
  // dispatch input into a document half gone. Calls from those handlers block instead.
  std::uint64_t m_leavingDocument = 0;
  // Set while beforeunload handlers run: the load they may still cancel waits meanwhile in
  // WebKit's stack, which must not be re-entered either.
  bool m_beforeUnload = false;

  ~CPageState() { SetContext(nullptr); }
  void SetContext(JSCContext* context) {
    ++m_document;
    if (context != nullptr) {
      g_object_ref(context);
    }
    if (m_context != nullptr) {
      g_object_unref(m_context);
    }
    m_context = context;
  }
};
std::map<std::uint64_t, std::shared_ptr<CPageState>> g_pages;

// What one `window.external` object holds: its page and the method functions made so far.
struct CExternalObject {
  std::shared_ptr<CPageState> m_page;
  std::map<std::size_t, JSCValue*> m_functions;

  ~CExternalObject() {
    for (auto& [index, function] : m_functions) {
      g_object_unref(function);
    }
  }
};

// What a method function needs when script calls it.
struct CMethodBinding {
  std::weak_ptr<CPageState> m_page;
  std::string m_name;
};

// The UTF-8 bytes of a value's string form, zero characters included (jsc_value_to_string()
// would end at the first), or nullopt when the conversion threw.
std::optional<std::string> StringBytes(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (bytes == nullptr) {
    return std::nullopt;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return text;
}

// How many UTF-16 code units the UTF-8 text stands for.
std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    units += (byte & 0xC0) != 0x80 ? 1 : 0;  // a character starts here
    units += byte >= 0xF0 ? 1 : 0;           // outside the BMP: a surrogate pair
  }
  return units;
}

// A script string as UTF-8. The engine's UTF-8 conversion stops at a lone surrogate, which would
// cut the text there (a path included); a lone surrogate is a character windows-1251 lacks like
// any other, so it goes over as U+FFFD, which the bridge's conversion makes "?".
std::string ScriptText(JSCValue* value) {
  std::string text = StringBytes(value).value_or(std::string());
  if (!jsc_value_is_string(value)) {
    return text;
  }
  JSCValue* length = jsc_value_object_get_property(value, "length");
  const bool whole = length == nullptr || !jsc_value_is_number(length) ||
                     jsc_value_to_double(length) == static_cast<double>(Utf16Length(text));
  if (length != nullptr) {
    g_object_unref(length);
  }
  if (whole) {
    return text;
  }
  JSCValue* wellFormed = jsc_value_object_invoke_method(value, "toWellFormed", G_TYPE_NONE);
  if (wellFormed != nullptr) {
    if (jsc_value_is_string(wellFormed)) {
      text = StringBytes(wellFormed).value_or(std::move(text));
    }
    g_object_unref(wellFormed);
  }
  return text;
}

ScriptValue ToScriptValue(JSCValue* value) {
  // Every test is a call into the engine: the usual kinds of argument come first.
  if (jsc_value_is_number(value)) {
    return jsc_value_to_double(value);
  }
  if (!jsc_value_is_string(value)) {
    if (jsc_value_is_undefined(value)) {
      return std::monostate{};
    }
    if (jsc_value_is_null(value)) {
      return CScriptNull{};
    }
    if (jsc_value_is_boolean(value)) {
      return static_cast<bool>(jsc_value_to_boolean(value));
    }
  }
  // Strings as they are; any other object as its string value, as the automation layer
  // would convert it.
  return ScriptText(value);
}

JSCValue* ToJscValue(JSCContext* context, const ScriptValue& value) {
  if (auto* text = std::get_if<std::string>(&value)) {
    // The engine copies the text into a string of its own before this returns.
    GBytes* bytes = g_bytes_new_static(text->data(), text->size());
    JSCValue* result = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    return result;
  }
  if (auto* number = std::get_if<double>(&value)) {
    return jsc_value_new_number(context, *number);
  }
  if (auto* flag = std::get_if<bool>(&value)) {
    return jsc_value_new_boolean(context, *flag);
  }
  if (std::holds_alternative<CScriptNull>(value)) {
    return jsc_value_new_null(context);
  }
  return jsc_value_new_undefined(context);
}

// The HRESULT of each error a call can raise, as the WebBrowser control's script engine gives it
// in e.number (a signed 32-bit number): a page tells errors apart the same way on both systems.
double ErrorNumber(std::string_view code) {
  struct CCode {
    std::string_view m_name;
    std::uint32_t m_hresult;
  };
  static constexpr CCode kCodes[] = {
      {"DISP_E_UNKNOWNNAME", 0x80020006},
      {"DISP_E_BADPARAMCOUNT", 0x8002000E},
      {"DISP_E_PARAMNOTOPTIONAL", 0x8002000F},
      {"DISP_E_TYPEMISMATCH", 0x80020005},
      {"E_INVALIDARG", 0x80070057},
      {"E_OUTOFMEMORY", 0x8007000E},
      {"E_NOTIMPL", 0x80004001},
      {"E_ABORT", 0x80004004},
      {"E_UNEXPECTED", 0x8000FFFF},
  };
  std::uint32_t hresult = 0x80004005;  // E_FAIL
  for (const auto& known : kCodes) {
    if (known.m_name == code) {
      hresult = known.m_hresult;
    }
  }
  return static_cast<std::int32_t>(hresult);
}

// Raises a call's error into the calling script as both systems tell it: e.message
// "<method>: <CODE>" (then the detail, if any, in parentheses), e.number the HRESULT. e.name is
// the code, which the WebBrowser control cannot give (its is "Error"), so pages do not rely on it.
void ThrowCallError(JSCContext* context, const std::string& method, const std::string& code,
                    const char* detail = nullptr) {
  std::string message = method + ": " + code;
  if (detail != nullptr) {
    message = message + " (" + detail + ")";
  }
  // JSC's own throw makes an Error with a name and a message only. A function made here throws
  // one with the number too; the context's exception handler keeps that error as the pending
  // exception, which script receives when the method returns.
  JSCValue* thrower = jsc_context_evaluate(
      context,
      "(function (name, message, number) {"
      "  var error = new Error(message); error.name = name; error.number = number; throw error;"
      "})",
      -1);
  JSCValue* result =
      jsc_value_function_call(thrower, G_TYPE_STRING, code.c_str(), G_TYPE_STRING, message.c_str(),
                              G_TYPE_DOUBLE, ErrorNumber(code), G_TYPE_NONE);
  g_clear_object(&result);
  g_object_unref(thrower);
  if (jsc_context_get_exception(context) == nullptr) {
    jsc_context_throw_with_name(context, code.c_str(), message.c_str());
  }
}

JSCValue* CallMethod(GPtrArray* arguments, gpointer data) {
  auto* binding = static_cast<CMethodBinding*>(data);
  JSCContext* context = jsc_context_get_current();
  std::vector<ScriptValue> values;
  for (guint i = 0; arguments != nullptr && i < arguments->len; ++i) {
    values.push_back(ToScriptValue(static_cast<JSCValue*>(g_ptr_array_index(arguments, i))));
    if (jsc_context_get_exception(context) != nullptr) {
      return jsc_value_new_undefined(context);  // an argument's toString threw: it goes on
    }
  }
  auto page = binding->m_page.lock();
  std::optional<CReplyFrame> reply;
  // The page's main loop runs while the call is pending: the document may be left and the page
  // closed meanwhile. The script that made the call holds its context; so do we.
  g_object_ref(context);
  std::unique_ptr<JSCContext, decltype(&g_object_unref)> keepContext(context, &g_object_unref);
  bool documentLeft = false;
  if (page && page->m_connection && page->m_connection->IsOpen()) {
    const std::uint64_t document = page->m_document;
    const bool leaving = page->m_beforeUnload || page->m_leavingDocument == document;
    reply = page->m_connection->Call(
        binding->m_name, std::move(values),
        leaving ? CPageConnection::CallWait::Blocking : CPageConnection::CallWait::Live);
    documentLeft = page->m_document != document;
  }
  if (documentLeft) {
    ThrowCallError(context, binding->m_name, "E_ABORT", "the page left this document");
    return jsc_value_new_undefined(context);
  }
  if (!reply) {
    ThrowCallError(context, binding->m_name, "E_UNEXPECTED", "no answer from kestrane");
    return jsc_value_new_undefined(context);
  }
  if (!reply->m_error.empty()) {
    ThrowCallError(context, binding->m_name, reply->m_error);
    return jsc_value_new_undefined(context);
  }
  return ToJscValue(context, reply->m_value);
}

void FreeBinding(gpointer data) {
  delete static_cast<CMethodBinding*>(data);
}

// Member lookup is case-blind, as the automation layer's name lookup is: FS_LIST is fs_list.
std::optional<std::size_t> FindMethod(const CPageState& page, const char* name) {
  if (!page.m_connection) {
    return std::nullopt;
  }
  const auto& names = page.m_connection->MethodNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (platform::EqualsIgnoringAsciiCase(name, names[i])) {
      return i;
    }
  }
  return std::nullopt;
}

JSCValue* GetExternalProperty(JSCClass*, JSCContext* context, gpointer instance, const char* name) {
  auto* external = static_cast<CExternalObject*>(instance);
  auto index = FindMethod(*external->m_page, name);
  if (!index) {
    return nullptr;
  }
  JSCValue*& function = external->m_functions[*index];
  if (function == nullptr) {
    const std::string& method = external->m_page->m_connection->MethodNames()[*index];
    function = jsc_value_new_function_variadic(context, method.c_str(), G_CALLBACK(CallMethod),
                                               new CMethodBinding{external->m_page, method},
                                               FreeBinding, JSC_TYPE_VALUE);
  }
  return JSC_VALUE(g_object_ref(function));
}

gboolean HasExternalProperty(JSCClass*, JSCContext*, gpointer instance, const char* name) {
  return FindMethod(*static_cast<CExternalObject*>(instance)->m_page, name).has_value();
}

// The members are the bridge's methods: script can neither replace them nor add its own.
gboolean SetExternalProperty(JSCClass*, JSCContext*, gpointer, const char*, JSCValue*) {
  return TRUE;
}

gboolean DeleteExternalProperty(JSCClass*, JSCContext*, gpointer, const char*) {
  return TRUE;
}

gchar** EnumerateExternalProperties(JSCClass*, JSCContext*, gpointer instance) {
  auto* external = static_cast<CExternalObject*>(instance);
  if (!external->m_page->m_connection) {
    return nullptr;
  }
  const auto& names = external->m_page->m_connection->MethodNames();
  gchar** list = g_new0(gchar*, names.size() + 1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    list[i] = g_strdup(names[i].c_str());
  }
  return list;
}

JSCClassVTable g_externalVTable = {GetExternalProperty,
                                   SetExternalProperty,
                                   HasExternalProperty,
                                   DeleteExternalProperty,
                                   EnumerateExternalProperties,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};

void FreeExternalObject(gpointer instance) {
  delete static_cast<CExternalObject*>(instance);
}

bool RunScriptInPage(CPageState& page, const CScriptFrame& script) {
  JSCContext* context = page.m_context;
  if (context == nullptr) {
    return false;
  }
  g_object_ref(context);
  JSCValue* global = jsc_context_get_global_object(context);
  bool found = jsc_value_object_has_property(global, script.m_function.c_str());
  g_object_unref(global);
  if (found && script.m_mode == ScriptMode::CallIfDefined) {
    // A global that is not callable, or a handler that throws, fails inside the page only.
    std::string text = script.m_function + "(" + script.m_argumentText + ");";
    JSCValue* result =
        jsc_context_evaluate(context, text.c_str(), static_cast<gssize>(text.size()));
    if (result != nullptr) {
      g_object_unref(result);
    }
    jsc_context_clear_exception(context);
  }
  g_object_unref(context);
  return found;
}

void FreeWeakPage(gpointer data) {
  delete static_cast<std::weak_ptr<CPageState>*>(data);
}

// Runs before the page's own handlers of the event (it is added first, in the capture phase).
// pagehide and unload mark the document as being left; pageshow as shown again.
void OnPageLifecycleEvent(JSCValue* event, gpointer data) {
  auto page = static_cast<std::weak_ptr<CPageState>*>(data)->lock();
  if (!page) {
    return;
  }
  JSCValue* type = jsc_value_object_get_property(event, "type");
  char* name = jsc_value_to_string(type);
  g_object_unref(type);
  if (g_strcmp0(name, "pageshow") == 0) {
    // Back from the back-forward cache: the document is shown again, not left.
    page->m_leavingDocument = 0;
  } else if (g_strcmp0(name, "beforeunload") != 0) {
    page->m_leavingDocument = page->m_document;
  } else if (!page->m_beforeUnload) {
    // Back to live once the handlers have run: beforeunload runs inside one turn of the loop,
    // and no live call iterates it meanwhile.
    page->m_beforeUnload = true;
    std::weak_ptr<CPageState>* weak = new std::weak_ptr<CPageState>(page);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer weakPage) {
          if (auto alive = static_cast<std::weak_ptr<CPageState>*>(weakPage)->lock()) {
            alive->m_beforeUnload = false;
          }
          return G_SOURCE_REMOVE;
        },
        weak, FreeWeakPage);
  }
  g_free(name);
}

void WatchForLeaving(JSCContext* context, JSCValue* global,
                     const std::shared_ptr<CPageState>& page) {
  for (const char* event : {"beforeunload", "pagehide", "unload", "pageshow"}) {
    JSCValue* listener = jsc_value_new_function(context, nullptr, G_CALLBACK(OnPageLifecycleEvent),
                                                new std::weak_ptr<CPageState>(page), FreeWeakPage,
                                                G_TYPE_NONE, 1, JSC_TYPE_VALUE);
    JSCValue* result =
        jsc_value_object_invoke_method(global, "addEventListener", G_TYPE_STRING, event,
                                       JSC_TYPE_VALUE, listener, G_TYPE_BOOLEAN, TRUE, G_TYPE_NONE);
    if (result != nullptr) {
      g_object_unref(result);
    }
    g_object_unref(listener);
  }
}

bool IsLocalDocument(const char* uri) {
  return uri != nullptr && g_str_has_prefix(uri, "file://");
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* webPage, WebKitFrame* frame,
                           gpointer) {
  if (!webkit_frame_is_main_frame(frame)) {
    return;
  }
  auto found = g_pages.find(webkit_web_page_get_id(webPage));
  if (found == g_pages.end()) {
    return;
  }
  std::shared_ptr<CPageState> page = found->second;
  page->m_leavingDocument = 0;
  page->m_beforeUnload = false;
  // At this moment the frame's URI is already the new document's.
  if (!IsLocalDocument(webkit_frame_get_uri(frame)) || !page->m_connection) {
    page->SetContext(nullptr);
    return;
  }
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  page->SetContext(context);
  JSCClass* externalClass = jsc_context_register_class(context, "External", nullptr,
                                                       &g_externalVTable, FreeExternalObject);
  JSCValue* external = jsc_value_new_object(context, new CExternalObject{page, {}}, externalClass);
  JSCValue* global = jsc_context_get_global_object(context);
  // Defined as data without the writable and configurable flags: the page can neither replace
  // nor delete it.
  jsc_value_object_define_property_data(global, "external", JSC_VALUE_PROPERTY_ENUMERABLE,
                                        external);
  WatchForLeaving(context, global, page);
  g_object_unref(global);
  g_object_unref(external);
  g_object_unref(context);
  page->m_connection->AnnounceDocument();
}

void OnPageDestroyed(gpointer pageId, GObject*) {
  g_pages.erase(*static_cast<std::uint64_t*>(pageId));
  delete static_cast<std::uint64_t*>(pageId);
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* webPage, gpointer) {
  const std::uint64_t pageId = webkit_web_page_get_id(webPage);
  auto page = std::make_shared<CPageState>();
  std::weak_ptr<CPageState> weak = page;
  page->m_connection = CPageConnection::Open(g_settings.m_socketPath, g_settings.m_token, pageId,
                                             [weak](const CScriptFrame& script) {
                                               auto alive = weak.lock();
                                               return alive && RunScriptInPage(*alive, script);
                                             });
  g_pages[pageId] = std::move(page);
  g_object_weak_ref(G_OBJECT(webPage), OnPageDestroyed, new std::uint64_t(pageId));
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* userData) {
  const gchar* socketPath = nullptr;
  const gchar* token = nullptr;
  if (userData == nullptr ||
      !g_variant_is_of_type(const_cast<GVariant*>(userData), G_VARIANT_TYPE("(ss)"))) {
    return;
  }
  g_variant_get(const_cast<GVariant*>(userData), "(&s&s)", &socketPath, &token);
  g_settings = {socketPath, token};
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}
