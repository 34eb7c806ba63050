#include "host/window/win32/web_browser_control.h"

#include <exdisp.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ole2.h>

#include <atomic>
#include <string_view>

namespace {

// The container: one COM object per browser, with the interfaces the control asks its site for.
// The control holds references to it and may keep one after the window is gone, so it is
// reference counted like any COM object and detached from the window (Detach) when the browser
// closes; after that it answers without touching the window or the bridge.
class CBrowserSite final : public IOleClientSite,
                           public IOleInPlaceSite,
                           public IOleInPlaceFrame,
                           public IDocHostUIHandler {
 public:
  CBrowserSite(HWND window, IDispatch* external)
      : m_window(window), m_external(CComRef<IDispatch>::Share(external)) {}

  void SetBrowser(IWebBrowser2* browser) { m_browser = browser; }
  void Detach() {
    m_window = nullptr;
    m_browser = nullptr;
    m_external.Reset();
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) {
      return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
      *out = static_cast<IOleInPlaceFrame*>(this);
    } else if (iid == IID_IDocHostUIHandler) {
      *out = static_cast<IDocHostUIHandler*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) {
      delete this;
    }
    return left;
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, shared by the in-place site and the frame.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    *out = m_window;
    return m_window != nullptr ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override {
    return m_window != nullptr ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                             IOleInPlaceUIWindow** document, LPRECT position,
                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (m_window == nullptr) {
      return E_FAIL;
    }
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    GetClientRect(m_window, position);
    GetClientRect(m_window, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = m_window;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no tool space, menus or status bar.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
    return INPLACE_E_NOTOOLSPACE;
  }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  // Also IDocHostUIHandler's, which has the same signature.
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler
  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
    return S_OK;  // handled, and no menu shown
  }
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    // No 3-D border and no scroll bars of the browser's own: the page scrolls itself.
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* out, DWORD) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** out) override {
    *out = nullptr;
    return S_FALSE;  // the browser keeps its own drop target
  }
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** out) override {
    if (out == nullptr) {
      return E_POINTER;
    }
    *out = nullptr;
    // A success code either way; a document from anywhere but a local file gets no object.
    if (m_external && ShowsLocalFile()) {
      *out = CComRef<IDispatch>(m_external).Detach();
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    *out = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override {
    *out = nullptr;
    return S_FALSE;
  }

 private:
  ~CBrowserSite() = default;

  bool ShowsLocalFile() const {
    if (m_browser == nullptr) {
      return false;
    }
    BSTR location = nullptr;
    if (FAILED(m_browser->get_LocationURL(&location)) || location == nullptr) {
      return false;
    }
    const std::wstring_view url(location, SysStringLen(location));
    const bool local =
        url.size() >= 5 && CompareStringOrdinal(url.data(), 5, L"file:", 5, TRUE) == CSTR_EQUAL;
    SysFreeString(location);
    return local;
  }

  std::atomic<ULONG> m_references{1};
  HWND m_window;
  IWebBrowser2* m_browser = nullptr;  // not owned: the control owns its site, not the reverse
  CComRef<IDispatch> m_external;
};

class CWebBrowserControl final : public IEmbeddedBrowser {
 public:
  CWebBrowserControl(CComRef<CBrowserSite> site, CComRef<IOleObject> object,
                     CComRef<IWebBrowser2> browser)
      : m_site(std::move(site)), m_object(std::move(object)), m_browser(std::move(browser)) {
    m_site->SetBrowser(m_browser.Get());
  }

  ~CWebBrowserControl() override {
    // A page still loading is given up first, as a closing host does.
    m_browser->Stop();
    m_object->Close(OLECLOSE_NOSAVE);
    m_object->SetClientSite(nullptr);
    // The control may still hold the site: it answers from now on without the window.
    m_site->Detach();
  }

  void Navigate(const std::wstring& target) override {
    BSTR address = SysAllocStringLen(target.data(), static_cast<UINT>(target.size()));
    if (address == nullptr) {
      return;
    }
    VARIANT empty;
    VariantInit(&empty);
    m_browser->Navigate(address, &empty, &empty, &empty, &empty);
    SysFreeString(address);
  }

  bool IsComplete() override {
    READYSTATE state = READYSTATE_UNINITIALIZED;
    return SUCCEEDED(m_browser->get_ReadyState(&state)) && state == READYSTATE_COMPLETE;
  }

  void Resize(int width, int height) override {
    if (auto inPlace = m_browser.Query<IOleInPlaceObject>(IID_IOleInPlaceObject)) {
      const RECT area{0, 0, width, height};
      inPlace->SetObjectRects(&area, &area);
    }
  }

  CComRef<IDispatch> ScriptObject() override {
    CComRef<IDispatch> documentObject;
    CComRef<IDispatch> script;
    if (SUCCEEDED(m_browser->get_Document(documentObject.Out()))) {
      if (auto document = documentObject.Query<IHTMLDocument>(IID_IHTMLDocument)) {
        document->get_Script(script.Out());
      }
    }
    return script;
  }

  bool TranslateKey(MSG& message) override {
    auto active = m_browser.Query<IOleInPlaceActiveObject>(IID_IOleInPlaceActiveObject);
    return active && active->TranslateAccelerator(&message) == S_OK;
  }

 private:
  CComRef<CBrowserSite> m_site;
  CComRef<IOleObject> m_object;
  CComRef<IWebBrowser2> m_browser;
};

}  // namespace

std::unique_ptr<IEmbeddedBrowser> CreateWebBrowserControl(HWND window, IDispatch* external) {
  CComRef<IOleObject> object;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(object.Out())))) {
    return nullptr;
  }
  auto site = CComRef<CBrowserSite>::Adopt(new CBrowserSite(window, external));
  RECT area{};
  GetClientRect(window, &area);
  CComRef<IWebBrowser2> browser;
  if (FAILED(object->SetClientSite(site.Get())) ||
      FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.Get(), 0, window, &area)) ||
      !(browser = object.Query<IWebBrowser2>(IID_IWebBrowser2))) {
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    site->Detach();
    return nullptr;
  }
  return std::make_unique<CWebBrowserControl>(std::move(site), std::move(object),
                                              std::move(browser));
}
