// The reference for kestrane's start-up: the least a WebKitGTK program does to show a local page
// (a window of kestrane's size, a web view with WebKit's defaults, the page loaded from its file),
// with nothing of kestrane. startup.htm, finding no bridge, puts its onload times into the page's
// title; this program writes them to the stamp file and ends.
//   bare_window PAGE STAMP
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

constexpr const char* kTitlePrefix = "onload ";

void OnTitleChanged(WebKitWebView* view, GParamSpec*, gpointer stampPath) {
  const char* title = webkit_web_view_get_title(view);
  if (title == nullptr || std::strncmp(title, kTitlePrefix, std::strlen(kTitlePrefix)) != 0) {
    return;
  }
  std::ofstream(static_cast<const char*>(stampPath)) << title + std::strlen(kTitlePrefix);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_window PAGE STAMP\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 980, 637);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitleChanged), argv[2]);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
