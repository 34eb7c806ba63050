#include "host/window/kestrane_dlg.h"

#include <algorithm>
#include <cstdio>

#include "common/gtk/app_icon.h"
#include "files/run_log.h"
#include "host/page_calls/copy_progress_call.h"
#include "host/window/frame_hints.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/main_loop_sources.h"
#include "platform/message_loop.h"

CMainWindowParts::CMainWindowParts(IMessageTarget* owner, const std::string& appDir)
    : m_hostContext(appDir.empty() ? std::make_unique<CHostContext>(owner)
                                   : std::make_unique<CHostContext>(owner, appDir)) {
  m_bridgeServer = CBridgeServer::Start(*m_hostContext);
  if (!m_bridgeServer) {
    std::fprintf(stderr,
                 "kestrane: no private socket for the pages' bridge could be made; "
                 "pages get no window.external\n");
  }
  std::string problem;
  m_webSandbox = PlanWebSandbox(*m_hostContext,
                                m_bridgeServer ? m_bridgeServer->Folder() : std::string(), problem);
  if (!problem.empty()) {
    // Once a run, where users and vendors look: the terminal and the run log.
    m_refusedWithoutSandbox = WebSandboxRequired();
    const std::string line =
        m_refusedWithoutSandbox
            ? "not started: KESTRANE_REQUIRE_SANDBOX=1 and WebKit's sandbox for the pages "
              "cannot start: " +
                  problem
            : "the pages run without WebKit's sandbox: " + problem;
    std::fprintf(stderr, "kestrane: %s\n", line.c_str());
    WriteLog(*m_hostContext, platform::Utf8ToAnsi(line));
  }
}

CMainWindowParts::~CMainWindowParts() {
  m_bridgeServer.reset();
}

CKestraneDlg::CKestraneDlg(const std::string& appDir)
    : CMainWindowParts(this, appDir),
      CHtmlWindow(*m_hostContext, m_bridgeServer.get(), nullptr, m_popUpEvents) {}

CKestraneDlg::~CKestraneDlg() = default;

bool CKestraneDlg::RunModal() {
  if (m_refusedWithoutSandbox) {
    return false;
  }
  Create(m_webSandbox);
  // A request to end from outside (a session ending, Ctrl+C, a closed terminal) ends the
  // program as the page's app_terminate does: windows closed, the bridge's socket folder
  // removed, exit status 0.
  auto endRequests = platform::WatchForEndRequests([this] { TerminateApplication(); });
  SetUpWindow();
  OnInitDialog();
  if (!IsDestroyed()) {
    gtk_widget_show_all(m_window);
  }
  platform::RunMessagesUntil([this] { return IsDestroyed(); });
  return true;
}

void CKestraneDlg::SetUpWindow() {
  GtkWindow* window = Window();
  gtk_window_set_title(window, kCaption);
  gtk_window_set_default_size(window, kClientWidth, kClientHeight);
  // The frame's top-left at the screen's top-left.
  gtk_window_set_gravity(window, GDK_GRAVITY_NORTH_WEST);
  gtk_window_move(window, 0, 0);
  GList* icons = CreateApplicationIcons(AppIconSign::ControlCenter);
  gtk_window_set_icon_list(window, icons);
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
  // Until the frame is known, the minimum applies to the client area.
  m_minimumClientWidth = kMinimumOuterWidth;
  m_minimumClientHeight = kMinimumOuterHeight;
  GdkGeometry hints{};
  hints.min_width = m_minimumClientWidth;
  hints.min_height = m_minimumClientHeight;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);

  gtk_widget_realize(m_window);
  AskForFrameWithoutMinimiseOrMaximise(m_window, FrameSizing::Resizable);
  g_signal_connect(m_window, "configure-event", G_CALLBACK(&CKestraneDlg::OnConfigure), this);
}

void CKestraneDlg::OnInitDialog() {
  LoadBlankPageAndWait();
  const std::string page = m_host.m_interfaceDir + "content.htm";
  if (!platform::PathExists(page)) {
    WriteLog(m_host, platform::Utf8ToAnsi("content.htm не найден"));
    return;
  }
  NavigateToFile(page);
}

void CKestraneDlg::UpdateMinimumSize() {
  GdkWindow* gdkWindow = gtk_widget_get_window(m_window);
  if (gdkWindow == nullptr) {
    return;
  }
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdkWindow, &frame);
  int clientWidth = 0, clientHeight = 0;
  gtk_window_get_size(Window(), &clientWidth, &clientHeight);
  // The limit holds for the outer size: the client area may be smaller by the frame.
  int minimumWidth = kMinimumOuterWidth - std::max(0, frame.width - clientWidth);
  int minimumHeight = kMinimumOuterHeight - std::max(0, frame.height - clientHeight);
  if (minimumWidth == m_minimumClientWidth && minimumHeight == m_minimumClientHeight) {
    return;
  }
  m_minimumClientWidth = minimumWidth;
  m_minimumClientHeight = minimumHeight;
  GdkGeometry hints{};
  hints.min_width = minimumWidth;
  hints.min_height = minimumHeight;
  gtk_window_set_geometry_hints(Window(), nullptr, &hints, GDK_HINT_MIN_SIZE);
}

gboolean CKestraneDlg::OnConfigure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<CKestraneDlg*>(self)->UpdateMinimumSize();
  return FALSE;
}

void CKestraneDlg::OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) {
  if (auto call = CopyProgressCall(message, wParam, lParam)) {
    CallScriptFunction(std::string(call->m_function), CopyProgressArgumentText(*call));
  }
}
