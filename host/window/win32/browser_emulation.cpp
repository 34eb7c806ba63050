#include "host/window/win32/browser_emulation.h"

#include <windows.h>

#include <string>

void SetBrowserEmulationForThisProgram() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) {
    return;
  }
  const std::wstring program(path, length);
  const std::wstring name = program.substr(program.find_last_of(L"\\/") + 1);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                      L"FEATURE_BROWSER_EMULATION",
                      0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  // 11001: IE11 edge mode regardless of the page's !DOCTYPE and X-UA-Compatible.
  const DWORD mode = 11001;
  RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                 sizeof mode);
  RegCloseKey(key);
}
