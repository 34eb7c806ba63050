#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "host/pickers/file_filter.h"

// GTK's own folder and file choosers for dialog_selectFolder and dialog_selectFile. Each is modal
// for `parent` (the window whose page called; may be null) and runs in a nested main loop, so
// that every other window and page goes on running while the user chooses. The results are
// windows-1251, as picker_result.h says: "" when the user cancels.
std::string RunFolderChooser(GtkWindow* parent);
std::string RunFileChooser(GtkWindow* parent, const std::string& filter);

struct CGObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using CFileFilterRef = std::unique_ptr<GtkFileFilter, CGObjectUnref>;

// The chooser's filter for one file type of the page's filter text.
CFileFilterRef MakeChooserFilter(const CFileType& type);
