// GTK's choosers as the pickers set them up, and their filters matching names as the target
// platform's file dialog does.

#include "host/pickers/file_choosers.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/private_display.h"

namespace {

bool Shows(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

TEST(MakeChooserFilter, MatchesNamesAsTheTargetPlatformDoes) {
  struct Case {
    const char* m_wildcards;
    std::vector<const char*> m_shown, m_hidden;
  };
  const Case cases[] = {
      {"*.txt", {"a.txt", "NOTES.TXT", "b.Txt"}, {"a.txt.bak", "txt", "a.htm"}},
      {"*.*", {"a.txt", "Makefile", ".hidden"}, {}},
      {"report?.log", {"Report1.LOG"}, {"report12.log", "report.log"}},
      {"a[1].log", {"a[1].log"}, {"a1.log"}},
      {"back\\slash", {"back\\slash"}, {"backslash"}},
      {" *.png; *.JPG;;", {"x.PNG", "y.jpg"}, {"z.gif"}},
      // Cyrillic letters, "ё" among them, match either case too.
      {"\xEE\xF2\xF7\xB8\xF2*", {"отчёт 1.txt", "ОТЧЁТ.txt"}, {"отчет.txt"}},
  };
  for (const auto& c : cases) {
    auto types = ParseFileFilter(std::string("Files|") + c.m_wildcards);
    ASSERT_EQ(types.size(), 1u) << c.m_wildcards;
    CFileFilterRef filter = MakeChooserFilter(types[0]);
    EXPECT_STREQ(gtk_file_filter_get_name(filter.get()), "Files");
    for (const char* name : c.m_shown) {
      EXPECT_TRUE(Shows(filter.get(), name)) << c.m_wildcards << " should show " << name;
    }
    for (const char* name : c.m_hidden) {
      EXPECT_FALSE(Shows(filter.get(), name)) << c.m_wildcards << " should hide " << name;
    }
  }
}

// What a chooser offered while it ran; the test cancels it from inside its run.
struct CSeenChooser {
  GtkFileChooserAction m_action = GTK_FILE_CHOOSER_ACTION_OPEN;
  std::vector<std::string> m_types;
  std::string m_preselected;
  std::string m_folder;
  bool m_modal = false;
  GtkWindow* m_parent = nullptr;
};

gboolean LookAtChooserAndCancel(gpointer data) {
  auto* seen = static_cast<CSeenChooser*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (!GTK_IS_FILE_CHOOSER_DIALOG(item->data) ||
        !gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      continue;
    }
    auto* chooser = GTK_FILE_CHOOSER(item->data);
    seen->m_action = gtk_file_chooser_get_action(chooser);
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* filter = filters; filter != nullptr; filter = filter->next) {
      seen->m_types.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(filter->data)));
    }
    g_slist_free(filters);
    if (GtkFileFilter* current = gtk_file_chooser_get_filter(chooser)) {
      seen->m_preselected = gtk_file_filter_get_name(current);
    }
    if (gchar* folder = gtk_file_chooser_get_current_folder(chooser)) {
      seen->m_folder = folder;
      g_free(folder);
    }
    seen->m_modal = gtk_window_get_modal(GTK_WINDOW(chooser));
    seen->m_parent = gtk_window_get_transient_for(GTK_WINDOW(chooser));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  }
  g_list_free(windows);
  return G_SOURCE_REMOVE;
}

class Choosers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_display = new CPrivateDisplay(CPrivateDisplay::WindowManager::None);
    setenv("DISPLAY", s_display->Name().c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
    // No accessibility bridge: it would connect to a session bus that the test does not have.
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  static void TearDownTestSuite() {
    delete s_display;
    s_display = nullptr;
  }
  static CPrivateDisplay* s_display;
};
CPrivateDisplay* Choosers::s_display = nullptr;

TEST_F(Choosers, TheFileChooserOffersTheFiltersTypesWithTheFirstPreselected) {
  GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(parent);
  struct Case {
    const char* m_filter;
    std::vector<std::string> m_types;
  };
  const Case cases[] = {
      {"Text files (*.txt)|*.txt|All files (*.*)|*.*||", {"Text files (*.txt)", "All files (*.*)"}},
      {"", {}},
      {"Text files|", {}},
  };
  for (const auto& c : cases) {
    CSeenChooser seen;
    g_idle_add(&LookAtChooserAndCancel, &seen);
    EXPECT_EQ(RunFileChooser(GTK_WINDOW(parent), c.m_filter), "") << "cancelled";
    EXPECT_EQ(seen.m_action, GTK_FILE_CHOOSER_ACTION_OPEN);
    EXPECT_EQ(seen.m_types, c.m_types) << c.m_filter;
    EXPECT_EQ(seen.m_preselected, c.m_types.empty() ? "" : c.m_types[0]) << c.m_filter;
    EXPECT_TRUE(seen.m_modal);
    EXPECT_EQ(seen.m_parent, GTK_WINDOW(parent));
  }
  gtk_widget_destroy(parent);
}

TEST_F(Choosers, TheFolderChooserStartsAfreshInTheCurrentFolder) {
  CSeenChooser seen;
  g_idle_add(&LookAtChooserAndCancel, &seen);
  EXPECT_EQ(RunFolderChooser(nullptr), "");
  EXPECT_EQ(seen.m_action, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  gchar* current = g_get_current_dir();
  EXPECT_EQ(seen.m_folder, current);
  g_free(current);
}

}  // namespace
