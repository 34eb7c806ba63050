#include "host/pickers/file_choosers.h"

#include "host/pickers/picker_result.h"

namespace {

// Holds a reference of its own, so that the dialog may be destroyed with its parent while it runs
// (the program ending meanwhile) without the reference dangling.
struct CChooserDialog {
  explicit CChooserDialog(GtkWidget* widget) : m_widget(GTK_WIDGET(g_object_ref(widget))) {}
  ~CChooserDialog() {
    gtk_widget_destroy(m_widget);
    g_object_unref(m_widget);
  }
  CChooserDialog(const CChooserDialog&) = delete;
  CChooserDialog& operator=(const CChooserDialog&) = delete;

  GtkFileChooser* Chooser() const { return GTK_FILE_CHOOSER(m_widget); }
  GtkWidget* m_widget;
};

CChooserDialog MakeChooser(GtkWindow* parent, GtkFileChooserAction action, const char* title,
                           const char* acceptLabel) {
  GtkWidget* widget =
      gtk_file_chooser_dialog_new(title, parent, action, "_Отмена", GTK_RESPONSE_CANCEL,
                                  acceptLabel, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  // Only what has a file name in this file system can be handed to the page.
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(widget), TRUE);
  // Each run starts afresh in the current folder; left alone, GTK may start in its list of
  // recent files, where a folder typed into the location bar cannot be accepted.
  std::unique_ptr<char, decltype(&g_free)> current(g_get_current_dir(), &g_free);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(widget), current.get());
  return CChooserDialog(widget);
}

// Runs the chooser in a nested main loop; the chosen name in UTF-8, or "" when cancelled.
std::string RunChooser(const CChooserDialog& dialog) {
  if (gtk_dialog_run(GTK_DIALOG(dialog.m_widget)) != GTK_RESPONSE_ACCEPT) {
    return {};
  }
  std::unique_ptr<char, decltype(&g_free)> name(gtk_file_chooser_get_filename(dialog.Chooser()),
                                                &g_free);
  return name ? std::string(name.get()) : std::string();
}

}  // namespace

std::string RunFolderChooser(GtkWindow* parent) {
  CChooserDialog dialog =
      MakeChooser(parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Обзор папок", "_Выбрать");
  return FolderPickerResult(RunChooser(dialog));
}

std::string RunFileChooser(GtkWindow* parent, const std::string& filter) {
  CChooserDialog dialog = MakeChooser(parent, GTK_FILE_CHOOSER_ACTION_OPEN, "Открытие", "_Открыть");
  gtk_file_chooser_set_select_multiple(dialog.Chooser(), FALSE);
  bool first = true;
  for (const auto& type : ParseFileFilter(filter)) {
    CFileFilterRef chooserFilter = MakeChooserFilter(type);
    gtk_file_chooser_add_filter(dialog.Chooser(), chooserFilter.get());
    if (first) {
      gtk_file_chooser_set_filter(dialog.Chooser(), chooserFilter.get());
      first = false;
    }
  }
  return FilePickerResult(RunChooser(dialog));
}

CFileFilterRef MakeChooserFilter(const CFileType& type) {
  CFileFilterRef filter(GTK_FILE_FILTER(g_object_ref_sink(gtk_file_filter_new())));
  gtk_file_filter_set_name(filter.get(), type.m_description.c_str());
  for (const auto& pattern : type.m_patterns) {
    gtk_file_filter_add_pattern(filter.get(), pattern.c_str());
  }
  return filter;
}
