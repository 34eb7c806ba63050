#include "platform/instance_checker.h"

#include <windows.h>

#include <cerrno>

#include "platform/windows/last_error.h"
#include "platform/windows/utf16_text.h"

namespace platform {

namespace {

// The message a later start posts to the running instance's window.
constexpr UINT kActivateMessage = WM_APP + 0x3F01;
constexpr wchar_t kWindowClass[] = L"KestraneInstanceChecker";

// A name in the session's own namespace: "Local\" keeps the instances of other users' sessions
// apart. A backslash may not appear after the prefix.
std::wstring SessionObjectName(const std::string& instanceName, const wchar_t* kind) {
  std::wstring name = L"Local\\CInstanceChecker_" + Utf8ToUtf16(instanceName) + kind;
  for (std::size_t i = 6; i < name.size(); ++i) {
    if (name[i] == L'\\') {
      name[i] = L'_';
    }
  }
  return name;
}

LRESULT CALLBACK InstanceProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kActivateMessage) {
    if (auto* checker =
            reinterpret_cast<CInstanceChecker*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      checker->AcceptActivationRequests();
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The start-up lock is a named mutex; the running instance is a message-only window titled with
// the instance's name, which a later start finds and posts its request to. Both go with their
// process, so a killed instance leaves nothing that a later start could mistake for it.
struct CInstanceChecker::CHandles {
  HANDLE m_lock = nullptr;
  bool m_locked = false;
  HWND m_peer = nullptr;
  HWND m_window = nullptr;
};

CInstanceChecker::CInstanceChecker(std::string instanceName)
    : m_instanceName(std::move(instanceName)), m_handles(std::make_unique<CHandles>()) {}

CInstanceChecker::~CInstanceChecker() {
  ReleaseLock();
  if (m_handles->m_lock != nullptr) {
    // A mutex, no file: not through sys::.
    CloseHandle(m_handles->m_lock);
  }
  if (m_handles->m_window != nullptr) {
    DestroyWindow(m_handles->m_window);
  }
}

CResult<void> CInstanceChecker::Lock() {
  const std::wstring name = SessionObjectName(m_instanceName, L".lock");
  if (m_handles->m_lock == nullptr) {
    m_handles->m_lock = CreateMutexW(nullptr, FALSE, name.c_str());
    if (m_handles->m_lock == nullptr) {
      return LastError("CreateMutexW", Utf16ToUtf8(name));
    }
  }
  // An abandoned mutex is one whose holder died during its start: it is ours now all the same.
  const DWORD waited = WaitForSingleObject(m_handles->m_lock, INFINITE);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    return LastError("WaitForSingleObject", Utf16ToUtf8(name));
  }
  m_handles->m_locked = true;
  return {};
}

void CInstanceChecker::ReleaseLock() {
  if (m_handles->m_locked) {
    ReleaseMutex(m_handles->m_lock);
    m_handles->m_locked = false;
  }
}

bool CInstanceChecker::IsAnotherInstanceRunning() {
  const std::wstring title = Utf8ToUtf16(m_instanceName);
  m_handles->m_peer = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, title.c_str());
  return m_handles->m_peer != nullptr;
}

void CInstanceChecker::ActivateRunningInstance() {
  if (m_handles->m_peer != nullptr) {
    // Only a process that the user's input went to may hand the foreground on.
    DWORD processId = 0;
    GetWindowThreadProcessId(m_handles->m_peer, &processId);
    AllowSetForegroundWindow(processId);
    PostMessageW(m_handles->m_peer, kActivateMessage, 0, 0);
    m_handles->m_peer = nullptr;
  }
  ReleaseLock();
}

CResult<void> CInstanceChecker::RegisterInstance(std::function<void()> onActivate) {
  if (!m_handles->m_locked) {
    return CError::System(ENOLCK, "register the instance");
  }
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = InstanceProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  // Registered already by an earlier checker of this process: that is fine.
  RegisterClassExW(&windowClass);
  const std::wstring title = Utf8ToUtf16(m_instanceName);
  HWND window = CreateWindowExW(0, kWindowClass, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) {
    return LastError("CreateWindowExW", m_instanceName);
  }
  m_onActivate = std::move(onActivate);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_handles->m_window = window;
  ReleaseLock();
  return {};
}

void CInstanceChecker::AcceptActivationRequests() {
  if (m_onActivate) {
    m_onActivate();
  }
}

}  // namespace platform
