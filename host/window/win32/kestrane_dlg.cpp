#include "host/window/win32/kestrane_dlg.h"

#include "files/run_log.h"
#include "host/automation/page_script.h"
#include "host/window/win32/resource_ids.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/main_loop_sources.h"
#include "platform/message_loop.h"

namespace {

// The platform's message loop knows no windows: the browser's keyboard handling (Tab between
// the page's fields, the editing keys) is given every key message before it is dispatched, as
// a dialog's pre-translation would. What the browser takes goes no further.
LRESULT CALLBACK PreTranslateKeys(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && message->message >= WM_KEYFIRST &&
      message->message <= WM_KEYLAST) {
    if (CHtmlWindow* window = CHtmlWindow::FromWindow(message->hwnd)) {
      if (window->PreTranslateKey(*message)) {
        message->message = WM_NULL;
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

CMainWindowParts::CMainWindowParts(IMessageTarget* owner, const std::string& appDir, CWindowKit kit)
    : m_hostContext(appDir.empty() ? std::make_unique<CHostContext>(owner)
                                   : std::make_unique<CHostContext>(owner, appDir)),
      m_sharedKit(std::move(kit)) {
  m_sharedKit.m_host = m_hostContext.get();
}

CKestraneDlg::CKestraneDlg(const std::string& appDir, CWindowKit kit)
    : CMainWindowParts(this, appDir, std::move(kit)),
      CHtmlWindow(m_sharedKit, nullptr, m_popUpRule) {}

CKestraneDlg::~CKestraneDlg() {
  if (m_keyHook != nullptr) {
    UnhookWindowsHookEx(m_keyHook);
  }
}

bool CKestraneDlg::Open() {
  if (!Create(IDD_KESTRANE_DIALOG, nullptr)) {
    return false;
  }
  m_keyHook = SetWindowsHookExW(WH_GETMESSAGE, &PreTranslateKeys, nullptr, GetCurrentThreadId());
  const HICON smallIcon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageW(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  OnInitDialog();
  if (!IsDestroyed()) {
    ShowWindow(Window(), SW_SHOW);
  }
  return true;
}

bool CKestraneDlg::RunModal() {
  // A request to end from outside (a console's Ctrl+C, its window closed) ends the program as
  // the page's app_terminate does.
  auto endRequests = platform::WatchForEndRequests([this] { TerminateApplication(); });
  if (!Open()) {
    return false;
  }
  platform::RunMessagesUntil([this] { return IsDestroyed(); });
  return true;
}

void CKestraneDlg::OnInitDialog() {
  NavigateToBlank();
  const std::string page = m_host.m_interfaceDir + "content.htm";
  if (!platform::PathExists(page)) {
    WriteLog(m_host, platform::Utf8ToAnsi("content.htm не найден"));
    return;
  }
  WaitForPage("about:blank");
  if (!IsDestroyed()) {
    NavigateToFile(page);
  }
}

void CKestraneDlg::OnSizing(RECT& frame) {
  // The edge being dragged is not looked at: dragging the left or top border inward past the
  // limit pushes the right or bottom one outward, and the window moves.
  if (frame.right - frame.left < kMinimumOuterWidth) {
    frame.right = frame.left + kMinimumOuterWidth;
  }
  if (frame.bottom - frame.top < kMinimumOuterHeight) {
    frame.bottom = frame.top + kMinimumOuterHeight;
  }
}

void CKestraneDlg::OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) {
  if (IsDestroyed()) {
    return;
  }
  // The page shown now: each call looks its function up afresh. The start and progress messages
  // arrive from the pump inside fs_copy, which dispatches every message of the thread, the
  // browser's painting and timers included: the page repaints during a long copy, and whatever
  // script that runs (a timer, a click) may call the bridge, nested inside the copy as any call
  // made from a progress function is. Nothing is held back, as the copy's own pump intends.
  CPageScript(ScriptObject()).CallCopyProgress(message, wParam, lParam);
}
