#include "downloader/win32/downloader_dlg.h"

#include <commctrl.h>

#include "downloader/download_messages.h"
#include "downloader/win32/resource_ids.h"
#include "platform/message_loop.h"
#include "platform/windows/utf16_text.h"

namespace {

// The bar on screen has a range of its own; the model keeps the true KiB.
constexpr int kBarSteps = 10000;

// The one progress window of the process, for the keyboard hook.
CDownloaderDlg* g_window = nullptr;

bool IsDownloadMessage(UINT message) {
  return message >= WM_DL_START && message <= WM_DL_PROGRESS;
}

HICON LoadApplicationIcon(int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                       IMAGE_ICON, GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
}

}  // namespace

bool CDownloaderDlg::InitToolkit() {
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  return InitCommonControlsEx(&controls) != FALSE;
}

CDownloaderDlg::~CDownloaderDlg() {
  Destroy();
  if (m_largeIcon != nullptr) {
    DestroyIcon(m_largeIcon);
  }
  if (m_smallIcon != nullptr) {
    DestroyIcon(m_smallIcon);
  }
}

void CDownloaderDlg::RunModal(const std::function<void()>& onInitDialog) {
  m_onInitDialog = &onInitDialog;
  g_window = this;
  // The message loop is the platform's, which knows no dialogs: Enter and Escape are taken
  // from it here, as a dialog's own loop would turn them into OK and Cancel.
  m_keyboardHook = SetWindowsHookExW(WH_GETMESSAGE, &CDownloaderDlg::KeyboardHook, nullptr,
                                     GetCurrentThreadId());
  m_window =
      CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_DOWNLOADER_DIALOG),
                         nullptr, &CDownloaderDlg::DialogProc, reinterpret_cast<LPARAM>(this));
  m_onInitDialog = nullptr;
  if (m_window == nullptr) {
    MarkDestroyed();
  }
  platform::RunMessagesUntil([this] { return IsDestroyed(); });
  if (m_keyboardHook != nullptr) {
    UnhookWindowsHookEx(m_keyboardHook);
    m_keyboardHook = nullptr;
  }
  g_window = nullptr;
}

void CDownloaderDlg::Raise() {
  if (IsDestroyed()) {
    return;
  }
  if (IsIconic(m_window)) {
    ShowWindow(m_window, SW_RESTORE);
  }
  SetForegroundWindow(GetLastActivePopup(m_window));
}

PostDownloadMessage CDownloaderDlg::MessagePoster() {
  // The handle, not the object: a message for a window that is gone is dropped by the system.
  return [this](DownloadMessage message, std::int64_t lParam) {
    PostMessageW(m_window, message, 0, static_cast<LPARAM>(lParam));
  };
}

void CDownloaderDlg::ShowBar() {
  if (IsDestroyed() || m_window == nullptr) {
    return;
  }
  const std::int64_t steps = Bar().Upper() == 0 ? 0 : Bar().Position() * kBarSteps / Bar().Upper();
  SendDlgItemMessageW(m_window, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(steps), 0);
}

void CDownloaderDlg::SetCaption(const std::string& caption) {
  if (!IsDestroyed()) {
    SetWindowTextW(m_window, platform::AnsiToUtf16(caption).c_str());
  }
}

void CDownloaderDlg::MoveOutOfTheWay() {
  if (IsDestroyed()) {
    return;
  }
  // Minimised, the window would be lost where no task bar shows it: it is shown instead, in the
  // bottom right corner of the work area, and leaves the focus where the user has it.
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  RECT frame;
  if (GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor) &&
      GetWindowRect(m_window, &frame)) {
    SetWindowPos(m_window, nullptr, monitor.rcWork.right - (frame.right - frame.left),
                 monitor.rcWork.bottom - (frame.bottom - frame.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CDownloaderDlg::ShowPathMessage(const std::string& text) {
  MessageBoxW(m_window, platform::AnsiToUtf16(text).c_str(), L"Путь", MB_OK);
}

void CDownloaderDlg::DestroyToolkitWindow() {
  if (m_window != nullptr) {
    DestroyWindow(m_window);
  }
}

void CDownloaderDlg::OnInitDialog() {
  // The system menu gets the About item, which does nothing but the default.
  wchar_t about[64] = {};
  HMENU systemMenu = GetSystemMenu(m_window, FALSE);
  if (systemMenu != nullptr &&
      LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, 64) > 0) {
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
  }
  m_largeIcon = LoadApplicationIcon(SM_CXICON, SM_CYICON);
  m_smallIcon = LoadApplicationIcon(SM_CXSMICON, SM_CYSMICON);
  SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_largeIcon));
  SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
  SendDlgItemMessageW(m_window, IDC_PROGRESS, PBM_SETRANGE32, 0, kBarSteps);
  ShowBar();

  (*m_onInitDialog)();
  if (!IsDestroyed()) {
    // Shown now, so that the dialog manager does not show it with the focus.
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
  }
}

void CDownloaderDlg::OnCommand(WORD command) {
  switch (command) {
    case IDC_STOP:
      PressStop();
      break;
    case IDOK:
    case IDCANCEL:
      // The dialog's OK and Cancel.
      CloseByUser();
      break;
    default:
      break;
  }
}

INT_PTR CDownloaderDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsDownloadMessage(message)) {
    if (m_onMessage) {
      m_onMessage(static_cast<DownloadMessage>(message), static_cast<std::int64_t>(lParam));
    }
    return TRUE;
  }
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      // A way to close that a window manager offers anyway gets the Escape behaviour.
      CloseByUser();
      return TRUE;
    case WM_QUERYENDSESSION:
      // The session may end: the run is ended only once it does (WM_ENDSESSION), since another
      // program may still cancel it. A dialog answers through DWLP_MSGRESULT.
      SetWindowLongPtrW(m_window, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENDSESSION:
      // The system ends the process once this returns, without any message after it: the run
      // ends here, as a stop ends it.
      if (wParam != FALSE) {
        EndSession();
      }
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(m_largeIcon);
    case WM_NCDESTROY:
      MarkDestroyed();
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK CDownloaderDlg::DialogProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CDownloaderDlg*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->m_window = window;
    self->OnInitDialog();
    // No control takes the focus: that would take it from the user's window.
    return FALSE;
  }
  auto* self = reinterpret_cast<CDownloaderDlg*>(GetWindowLongPtrW(window, DWLP_USER));
  return self == nullptr ? FALSE : self->OnMessage(message, wParam, lParam);
}

LRESULT CALLBACK CDownloaderDlg::KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE && g_window != nullptr && !g_window->IsDestroyed() &&
      message->message == WM_KEYDOWN &&
      (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE) &&
      (message->hwnd == g_window->m_window || IsChild(g_window->m_window, message->hwnd))) {
    const WPARAM command = message->wParam == VK_RETURN ? IDOK : IDCANCEL;
    message->message = WM_NULL;
    PostMessageW(g_window->m_window, WM_COMMAND, command, 0);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
