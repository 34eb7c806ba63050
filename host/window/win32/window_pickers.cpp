// The folder browser and the file-open dialog of a window's page.
#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <shlobj.h>

#include <vector>

#include "host/pickers/file_filter.h"
#include "host/window/win32/html_window.h"
#include "platform/file_system.h"
#include "platform/windows/utf16_text.h"

std::string CHtmlWindow::SelectFolder() {
  BROWSEINFOW browse{};
  browse.hwndOwner = m_destroyed ? nullptr : m_window;
  wchar_t displayName[MAX_PATH] = {};
  browse.pszDisplayName = displayName;
  browse.lpszTitle = L"";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  // The browser runs its own message loop: the pages may call the bridge meanwhile.
  PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&browse);
  if (item == nullptr) {
    return {};
  }
  wchar_t path[MAX_PATH] = {};
  const bool isFolder = SHGetPathFromIDListW(item, path) != FALSE;
  CoTaskMemFree(item);
  if (!isFolder || path[0] == L'\0') {
    return {};  // no file-system folder (a printer, the control panel)
  }
  return platform::WithTrailingSeparator(platform::Utf16ToAnsi(path));
}

std::string CHtmlWindow::SelectFile(const std::string& filter) {
  // The dialog's own filter form: each description and its wildcards ended by a zero, the whole
  // by a second one. Matching the wildcards is the dialog's.
  std::wstring types;
  for (const CFilterEntry& entry : FileFilterEntries(filter)) {
    types += platform::AnsiToUtf16(entry.m_description) + L'\0' +
             platform::AnsiToUtf16(entry.m_wildcards) + L'\0';
  }
  types += L'\0';
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW open{};
  open.lStructSize = sizeof open;
  // No owner given: the active window of the program owns it, as its platform dialog does.
  open.hwndOwner = GetActiveWindow();
  open.lpstrFilter = types.size() > 1 ? types.c_str() : nullptr;
  open.nFilterIndex = 1;
  open.lpstrFile = file.data();
  open.nMaxFile = static_cast<DWORD>(file.size());
  open.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
  if (!GetOpenFileNameW(&open)) {
    return {};  // cancelled, or the dialog failed
  }
  return platform::Utf16ToAnsi(file.data());
}
