#pragma once

#include <activscp.h>

#include <string>
#include <vector>

#include "host/automation/com_ref.h"

// The system's JScript engine hosted with a named item `external`, as the WebBrowser control
// hands a page its window.external: real script calling an IDispatch, with no page to render.
// The engine runs in its IE11-like mode, as a page in IE11 standards mode does. Needs COM
// initialised on the thread (CComApartment).
class CScriptEngine {
 public:
  // A started engine whose script sees `external`; empty (see Ready) when it cannot be made.
  explicit CScriptEngine(IDispatch* external);
  ~CScriptEngine();
  CScriptEngine(const CScriptEngine&) = delete;
  CScriptEngine& operator=(const CScriptEngine&) = delete;

  bool Ready() const { return static_cast<bool>(m_parse); }

  // Runs `text` (UTF-8) as global code. S_OK, or the engine's failure; an uncaught script error
  // is also in Errors().
  HRESULT Run(const std::string& text);
  // The value of the expression `text` (UTF-8) as text ("undefined", numbers in JScript's form),
  // or "error: ..." when it fails.
  std::string Evaluate(const std::string& text);
  // The engine's global object: what a document's Script property gives.
  CComRef<IDispatch> Global() const;

  // The uncaught errors reported so far, each "<description> (line N)", UTF-8.
  const std::vector<std::string>& Errors() const;

 private:
  class CSite;
  CComRef<IActiveScript> m_engine;
  CComRef<IActiveScriptParse> m_parse;
  CSite* m_site;  // owned; the engine holds references to it until it is closed
};

// COM on this thread, single-threaded apartment, for as long as it lives.
class CComApartment {
 public:
  CComApartment();
  ~CComApartment();
  CComApartment(const CComApartment&) = delete;
  CComApartment& operator=(const CComApartment&) = delete;
  bool Ready() const { return m_ready; }

 private:
  bool m_ready;
};
