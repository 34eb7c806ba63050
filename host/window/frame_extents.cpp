#include "host/window/frame_extents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>

#include "platform/message_loop.h"

namespace {

// _NET_FRAME_EXTENTS of the X window, once the window manager has set it. The window may go
// while we wait: errors are trapped.
std::optional<GtkBorder> ReadFrameExtents(GdkDisplay* display, Window xid) {
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  gdk_x11_display_error_trap_push(display);
  int status = XGetWindowProperty(
      xdisplay, xid, gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS"), 0, 4,
      False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  std::optional<GtkBorder> extents;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
    // Format 32 arrives as longs, whatever their size.
    const auto* values = reinterpret_cast<const long*>(data);
    extents = GtkBorder{static_cast<gint16>(values[0]), static_cast<gint16>(values[1]),
                        static_cast<gint16>(values[2]), static_cast<gint16>(values[3])};
  }
  if (data != nullptr) {
    XFree(data);
  }
  return extents;
}

}  // namespace

std::optional<GtkBorder> RequestFrameExtents(GtkWidget* window, int timeoutMs) {
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  if (gdkWindow == nullptr) {
    return std::nullopt;
  }
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  GdkScreen* screen = gdk_window_get_screen(gdkWindow);
  if (!GDK_IS_X11_DISPLAY(display) ||
      !gdk_x11_screen_supports_net_wm_hint(
          screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return std::nullopt;
  }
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
