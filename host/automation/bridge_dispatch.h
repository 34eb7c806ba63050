#pragma once

#include <oaidl.h>

#include "core/host_context.h"
#include "host/automation/com_ref.h"
#include "host/bridge/bridge_window.h"

// The bridge as an automation object: what a window hands its page as window.external (the
// browser host's GetExternal). One IDispatch over the one method table, with the table's names
// (case-blind) and ids, and the same coercion, call and result path as the Linux bridge, so that
// a page gets the same answers on both systems:
// - GetIDsOfNames: one name, looked up as LookUpBridgeMethod does; an unknown name is
//   DISP_E_UNKNOWNNAME, which the script engine turns into its own "no such member" error.
// - Invoke: a call is any flags that include DISPATCH_METHOD (script engines add
//   DISPATCH_PROPERTYGET to a call with arguments). Reading a method as a property
//   (`typeof external.fs_list`, "unknown" in script) is DISP_E_MEMBERNOTFOUND. The arguments,
//   last first in DISPPARAMS, become the bridge's script values in script order (see
//   variant_conversion.h) and go through InvokeBridgeMethod; the result comes back as a VARIANT.
//   Every failure of a call is DISP_E_EXCEPTION with an EXCEPINFO whose scode is the HRESULT and
//   whose description is "<method>: <CODE>" (the method as the table writes it, the code's
//   name), which script's catch sees as e.number and e.message.
// Everything runs on the window's thread: the object is apartment-threaded and not thread-safe.
//
// Lifetime: the window holds the object through CBridgeExternal below; the browser and the
// script engine take references of their own and may release them after the window is gone.
// Once the window has gone, every call answers "<method>: E_ABORT" and touches neither the
// window nor the host context.
class CBridgeDispatch final : public IDispatch {
 public:
  // A new object with one reference, the caller's.
  static CComRef<CBridgeDispatch> Create(CHostContext& host, IBridgeWindow& window);

  // The window is going: from now on no call reaches it or the host context.
  void Disconnect();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 private:
  CBridgeDispatch(CHostContext& host, IBridgeWindow& window);
  ~CBridgeDispatch() = default;

  ULONG m_references = 1;
  CHostContext* m_host;     // null once disconnected
  IBridgeWindow* m_window;  // null once disconnected
};

// A window's own window.external: made with the window, disconnected and released with it.
class CBridgeExternal {
 public:
  CBridgeExternal(CHostContext& host, IBridgeWindow& window)
      : m_dispatch(CBridgeDispatch::Create(host, window)) {}
  ~CBridgeExternal() { m_dispatch->Disconnect(); }
  CBridgeExternal(const CBridgeExternal&) = delete;
  CBridgeExternal& operator=(const CBridgeExternal&) = delete;

  // The object, borrowed: AddRef it before handing it out (GetExternal's out parameter).
  IDispatch* Dispatch() const { return m_dispatch.Get(); }

 private:
  CComRef<CBridgeDispatch> m_dispatch;
};
