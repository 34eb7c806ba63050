#include "platform/run_time_library.h"

#include <windows.h>

#include "platform/windows/utf16_text.h"

namespace platform {

void* OpenRunTimeLibrary(const char* name) {
  // Only the system's folders: a DLL of that name in the current folder or beside a document
  // must never be loaded in its place.
  return reinterpret_cast<void*>(
      LoadLibraryExW(Utf8ToUtf16(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

void* FindLibraryFunction(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace platform
