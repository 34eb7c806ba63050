#include "host/window/x11_window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <vector>

#include "platform/message_loop.h"

namespace {

// The values of a 32-bit property of `xid` when it has at least `count` of them. The window may
// be gone: the error is trapped.
std::optional<std::vector<long>> ReadProperty(GdkDisplay* display, Window xid, const char* name,
                                              Atom type, long count) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(display);
  int status = XGetWindowProperty(GDK_DISPLAY_XDISPLAY(display), xid,
                                  gdk_x11_get_xatom_by_name_for_display(display, name), 0, count,
                                  False, type, &actualType, &format, &items, &remaining, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  std::optional<std::vector<long>> values;
  if (status == Success && actualType == type && format == 32 &&
      items >= static_cast<unsigned long>(count) && data != nullptr) {
    // Format 32 arrives as longs, whatever their size.
    const auto* longs = reinterpret_cast<const long*>(data);
    values.emplace(longs, longs + count);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return values;
}

std::optional<GtkBorder> ReadFrameExtents(GdkDisplay* display, Window xid) {
  auto values = ReadProperty(display, xid, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  if (!values) {
    return std::nullopt;
  }
  return GtkBorder{static_cast<gint16>((*values)[0]), static_cast<gint16>((*values)[1]),
                   static_cast<gint16>((*values)[2]), static_cast<gint16>((*values)[3])};
}

bool Supports(GdkScreen* screen, const char* hint) {
  return GDK_IS_X11_SCREEN(screen) &&
         gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string(hint));
}

struct CActiveWindowWatch {
  Atom m_atom = None;
  std::function<void()> m_onChange;
};

GdkFilterReturn OnRootEvent(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  const auto* event = static_cast<const XEvent*>(xevent);
  const auto* watch = static_cast<const CActiveWindowWatch*>(data);
  if (event->type == PropertyNotify && event->xproperty.atom == watch->m_atom) {
    // Not inside the event's dispatch: what reacts may destroy windows.
    platform::PostToMainLoop(watch->m_onChange);
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace

std::optional<GtkBorder> RequestFrameExtents(GtkWidget* window, int timeoutMs) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  if (gdkWindow == nullptr) {
    return std::nullopt;
  }
  GdkScreen* screen = gdk_window_get_screen(gdkWindow);
  if (!Supports(screen, "_NET_REQUEST_FRAME_EXTENTS")) {
    return std::nullopt;
  }
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const Window xid = GDK_WINDOW_XID(gdkWindow);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = xid;
  request.xclient.message_type =
      gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(xdisplay, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(xdisplay);
  // The answer is a change of the property, which arrives as an event of the window.
  std::optional<GtkBorder> extents;
  g_object_ref(display);
  platform::RunMessagesUntil([&] { return (extents = ReadFrameExtents(display, xid)).has_value(); },
                             std::chrono::milliseconds(timeoutMs));
  g_object_unref(display);
  return extents;
}

bool WindowManagerReportsActiveWindow(GdkScreen* screen) {
  return Supports(screen, "_NET_ACTIVE_WINDOW");
}

bool AnotherApplicationIsActive(GdkScreen* screen) {
  GdkDisplay* display = gdk_screen_get_display(screen);
  auto active = ReadProperty(display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)),
                             "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
  if (!active || (*active)[0] == None) {
    return false;
  }
  return gdk_x11_window_lookup_for_display(display, static_cast<Window>((*active)[0])) == nullptr;
}

void WatchActiveWindow(GdkScreen* screen, std::function<void()> onChange) {
  static CActiveWindowWatch watch;
  watch.m_atom =
      gdk_x11_get_xatom_by_name_for_display(gdk_screen_get_display(screen), "_NET_ACTIVE_WINDOW");
  watch.m_onChange = std::move(onChange);
  GdkWindow* root = gdk_screen_get_root_window(screen);
  gdk_window_set_events(
      root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, &OnRootEvent, &watch);
}
