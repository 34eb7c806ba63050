#pragma once

#include <gtk/gtk.h>

#include "downloader/progress_window_base.h"

// The progress window: the caption, a progress bar and the Stop button, shown small in a corner
// while the run goes on. Its modal run holds the whole run of the downloader.
class CDownloaderDlg : public CProgressWindowBase {
 public:
  // Connects to the display; false when there is none.
  static bool InitToolkit();

  CDownloaderDlg();
  ~CDownloaderDlg() override;
  CDownloaderDlg(const CDownloaderDlg&) = delete;
  CDownloaderDlg& operator=(const CDownloaderDlg&) = delete;

  void RunModal(const std::function<void()>& onInitDialog) override;
  void Raise() override;
  void SetCaption(const std::string& caption) override;
  void MoveOutOfTheWay() override;
  void ShowPathMessage(const std::string& text) override;

 protected:
  void ShowBar() override;
  void DestroyToolkitWindow() override;

 private:
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void OnStopClicked(GtkButton* button, gpointer self);

  GtkWidget* m_window = nullptr;
  GtkWidget* m_progressBar = nullptr;
  GtkWidget* m_stopButton = nullptr;
};
