#pragma once

#include <oaidl.h>

#include <cstdint>
#include <span>
#include <string>

#include "host/automation/com_ref.h"
#include "host/protocol/script_value.h"

// Calls from the program into the script of the page a window shows: the document's script
// object (its Script property, or an engine's global dispatch), asked by name. Nothing is kept
// between calls: the window makes one of these for the document it shows at that moment, so a
// page that defines a function late, or replaces it, is served from then on.
class CPageScript {
 public:
  // `script` may be empty: the window has no document yet, and nothing is ever called.
  explicit CPageScript(CComRef<IDispatch> script) : m_script(std::move(script)) {}

  // Whether the page's global scope has a member `name` (windows-1251), a function or any other
  // global: its dispatch id, asked with the system default locale.
  bool HasFunction(const std::string& name) const;

  // Calls the global `name` with `arguments` (in script order). True when the call was handed to
  // the script engine; what the function returns, or the error it raises (a global that is not
  // a function included), stays in the engine. False when the page has no such global.
  bool CallFunction(const std::string& name, std::span<const ScriptValue> arguments) const;

  // The page's progress_on... function for one of the copy's messages (WM_FS_COPY_*), with the
  // message's values as its arguments. False for any other message, or when the page does not
  // define the function.
  bool CallCopyProgress(unsigned message, std::uint32_t wParam, std::uint32_t lParam) const;

 private:
  CComRef<IDispatch> m_script;
};
