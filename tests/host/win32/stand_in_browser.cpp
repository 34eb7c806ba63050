#include "tests/host/win32/stand_in_browser.h"

namespace {

constexpr wchar_t kPageClass[] = L"KestraneTestPage";
constexpr wchar_t kRecordProperty[] = L"KestraneTestRecord";

LRESULT CALLBACK PageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN) {
    if (auto* record = static_cast<CBrowserRecord*>(GetPropW(window, kRecordProperty))) {
      record->m_keysReceived.push_back(wParam);
    }
    return 0;
  }
  if (message == WM_NCDESTROY) {
    RemovePropW(window, kRecordProperty);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class CStandInBrowser final : public IEmbeddedBrowser {
 public:
  CStandInBrowser(HWND window, std::shared_ptr<CBrowserRecord> record, PageLoading loading,
                  PageScript script, IDispatch* external)
      : m_record(std::move(record)), m_loading(loading) {
    if (script == PageScript::JScript) {
      m_engine = std::make_unique<CScriptEngine>(external);
      m_record->m_engine = m_engine.get();
    }
    static const ATOM registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = PageProcedure;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = kPageClass;
      return RegisterClassW(&windowClass);
    }();
    static_cast<void>(registered);
    RECT area{};
    GetClientRect(window, &area);
    m_page = CreateWindowExW(0, kPageClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right,
                             area.bottom, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetPropW(m_page, kRecordProperty, m_record.get());
    ++m_record->m_alive;
  }
  ~CStandInBrowser() override {
    --m_record->m_alive;
    if (m_record->m_engine == m_engine.get()) {
      m_record->m_engine = nullptr;
    }
    DestroyWindow(m_page);
  }

  void Navigate(const std::wstring& target) override { m_record->m_navigations.push_back(target); }
  bool IsComplete() override { return m_loading == PageLoading::Completes; }
  void Resize(int width, int height) override {
    m_record->m_size = {width, height};
    MoveWindow(m_page, 0, 0, width, height, TRUE);
  }
  CComRef<IDispatch> ScriptObject() override {
    return m_engine ? m_engine->Global() : CComRef<IDispatch>();
  }
  bool TranslateKey(MSG& message) override {
    if (message.message == WM_KEYDOWN) {
      m_record->m_keysTranslated.push_back(message.wParam);
    }
    return false;
  }

 private:
  std::shared_ptr<CBrowserRecord> m_record;
  PageLoading m_loading;
  HWND m_page = nullptr;
  std::unique_ptr<CScriptEngine> m_engine;
};

}  // namespace

BrowserFactory StandInBrowsers(std::shared_ptr<CBrowserRecord> record, PageLoading loading,
                               PageScript script) {
  return [record, loading, script](HWND window, IDispatch* external) {
    record->m_external = external;
    return std::make_unique<CStandInBrowser>(window, record, loading, script, external);
  };
}

HWND StandInPageWindow(HWND window) {
  return FindWindowExW(window, nullptr, kPageClass, nullptr);
}
