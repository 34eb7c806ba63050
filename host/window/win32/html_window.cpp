#include "host/window/win32/html_window.h"

#include <algorithm>

#include "files/run_log.h"
#include "host/window/win32/resource_ids.h"
#include "platform/code_page.h"
#include "platform/message_loop.h"
#include "platform/windows/utf16_text.h"

namespace {

// Marks the top-level windows that are HTML windows of ours, for the keyboard's pre-translation.
constexpr wchar_t kWindowProperty[] = L"KestraneHtmlWindow";

}  // namespace

CHtmlWindow::CHtmlWindow(CWindowKit& kit, CHtmlWindow* mainWindow, CPopUpRule& rule)
    : m_kit(kit), m_host(*kit.m_host), m_mainWindow(mainWindow ? mainWindow : this), m_rule(rule) {}

CHtmlWindow::~CHtmlWindow() {
  // The windows this one opened go first.
  m_secondary.reset();
  // The browser may hold the bridge object longer than the window lives: it is cut off now.
  m_bridge.reset();
  if (m_window == nullptr || m_destroyed) {
    return;
  }
  // The window outlives the object for a moment: this may run inside a call from its own page
  // (or one nested in it), whose script must not lose its browser under it. It is hidden now,
  // hears nothing more from here on, and goes with its browser from the main loop.
  RemovePropW(m_window, kWindowProperty);
  SetWindowLongPtrW(m_window, DWLP_USER, 0);
  ShowWindow(m_window, SW_HIDE);
  platform::PostToMainLoop([window = m_window, browser = std::shared_ptr<IEmbeddedBrowser>(
                                                   std::move(m_browser))]() mutable {
    browser.reset();
    DestroyWindow(window);
  });
}

bool CHtmlWindow::Create(int templateId, HWND owner) {
  const HWND made =
      CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner,
                         &CHtmlWindow::DialogProc, reinterpret_cast<LPARAM>(this));
  if (made == nullptr) {
    m_destroyed = true;
    return false;
  }
  return true;
}

void CHtmlWindow::OnCreated(HWND window) {
  m_window = window;
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  SetPropW(window, kWindowProperty, reinterpret_cast<HANDLE>(this));
  // The application icon as the window's big icon (the main window adds the small one).
  const HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                 GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  m_bridge = std::make_unique<CBridgeExternal>(m_host, *this);
  if (m_kit.m_makeBrowser) {
    m_browser = m_kit.m_makeBrowser(window, m_bridge->Dispatch());
  }
  if (m_browser) {
    // The window got its size before the browser existed.
    RECT area{};
    GetClientRect(window, &area);
    m_browser->Resize(area.right, area.bottom);
  } else {
    WriteLog(m_host, platform::Utf8ToAnsi("встроенный браузер не создан: окно останется пустым"));
  }
}

void CHtmlWindow::OnDestroyed() {
  m_destroyed = true;
  m_bridge.reset();
  // The control closes while its window still exists.
  m_browser.reset();
  RemovePropW(m_window, kWindowProperty);
}

void CHtmlWindow::NavigateToBlank() {
  if (m_browser) {
    m_browser->Navigate(L"about:blank");
  }
}

void CHtmlWindow::NavigateToFile(const std::string& path) {
  if (!m_browser) {
    return;
  }
  // A plain path in the system's form: the folders and the page's name may hold "/", which a
  // file path takes as a separator but an address would not.
  std::wstring target = platform::AnsiToUtf16(path);
  std::replace(target.begin(), target.end(), L'/', L'\\');
  m_browser->Navigate(target);
}

void CHtmlWindow::WaitForPage(const char* what) {
  if (!m_browser) {
    return;
  }
  std::weak_ptr<void> lifetime = Lifetime();
  const bool loaded = platform::RunMessagesUntil(
      [&] { return lifetime.expired() || m_destroyed || !m_browser || m_browser->IsComplete(); },
      m_kit.m_pageWait);
  if (!loaded && !lifetime.expired()) {
    WriteLog(m_host, platform::Utf8ToAnsi("страница " + std::string(what) + " не загрузилась за " +
                                          std::to_string(m_kit.m_pageWait.count()) +
                                          " мс: окно показано без неё"));
  }
}

CComRef<IDispatch> CHtmlWindow::ScriptObject() {
  return m_browser ? m_browser->ScriptObject() : CComRef<IDispatch>();
}

void CHtmlWindow::EndDialog() {
  if (m_window == nullptr || m_destroyed || m_endRequested) {
    return;
  }
  m_endRequested = true;
  // Not now: the call that asked still has to answer its page.
  platform::PostToMainLoop([lifetime = Lifetime(), window = m_window] {
    if (!lifetime.expired()) {
      DestroyWindow(window);
    }
  });
}

void CHtmlWindow::CloseSecondary() {
  // The object goes now; its window follows from the main loop (see the destructor).
  m_secondary.reset();
}

void CHtmlWindow::CloseDialog() {
  EndDialog();
}

void CHtmlWindow::TerminateApplication() {
  m_mainWindow->EndDialog();
}

void CHtmlWindow::SetCaption(const std::string& caption) {
  if (m_window != nullptr && !m_destroyed) {
    SetWindowTextW(m_window, platform::AnsiToUtf16(caption).c_str());
  }
}

bool CHtmlWindow::PreTranslateKey(MSG& message) {
  if (message.message == WM_KEYDOWN &&
      (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
    return false;
  }
  return m_browser && !m_destroyed && m_browser->TranslateKey(message);
}

CHtmlWindow* CHtmlWindow::FromWindow(HWND window) {
  const HWND root = window != nullptr ? GetAncestor(window, GA_ROOT) : nullptr;
  return root != nullptr ? static_cast<CHtmlWindow*>(GetPropW(root, kWindowProperty)) : nullptr;
}

INT_PTR CALLBACK CHtmlWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    reinterpret_cast<CHtmlWindow*>(lParam)->OnCreated(window);
    return FALSE;  // no control to focus
  }
  auto* self = reinterpret_cast<CHtmlWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr) {
    return FALSE;
  }
  return self->OnMessage(message, wParam, lParam);
}

INT_PTR CHtmlWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (m_browser) {
        m_browser->Resize(LOWORD(lParam), HIWORD(lParam));
      }
      return TRUE;
    case WM_SIZING:
      OnSizing(*reinterpret_cast<RECT*>(lParam));
      SetWindowLongPtrW(m_window, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ACTIVATE:
      // Only a click: activation from the keyboard or by a program closes nothing.
      if (LOWORD(wParam) == WA_CLICKACTIVE) {
        m_rule.OnClickInto(*this);
      }
      return FALSE;
    case WM_ACTIVATEAPP:
      // Every window of ours hears this; the rule covers the whole chain, so the main window's
      // is enough. From the main loop, as the pop-up closed may be the window being told.
      if (wParam == FALSE && m_mainWindow == this) {
        platform::PostToMainLoop([lifetime = m_mainWindow->Lifetime(), &rule = m_rule] {
          if (!lifetime.expired()) {
            rule.OnAnotherApplicationActivated();
          }
        });
      }
      return FALSE;
    case WM_CLOSE:
      OnClose();
      return TRUE;
    case WM_COMMAND:
      // The dialog manager's OK and Cancel (Enter and Escape, were they ever given to it) close
      // nothing: the keys belong to the page.
      return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
    case WM_DESTROY:
      OnDestroyed();
      return FALSE;
    default:
      return FALSE;
  }
}
