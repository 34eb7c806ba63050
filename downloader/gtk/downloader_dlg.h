#pragma once

#include <gtk/gtk.h>

#include "downloader/progress_bar_model.h"
#include "downloader/progress_window.h"

// The progress window: the caption, a progress bar and the Stop button, shown small in a corner
// while the run goes on. Its modal run holds the whole run of the downloader.
class CDownloaderDlg : public IProgressWindow {
 public:
  // Connects to the display; false when there is none.
  static bool InitToolkit();

  CDownloaderDlg();
  ~CDownloaderDlg() override;
  CDownloaderDlg(const CDownloaderDlg&) = delete;
  CDownloaderDlg& operator=(const CDownloaderDlg&) = delete;

  void RunModal(const std::function<void()>& onInitDialog) override;
  void Raise() override;
  void SetProgressRange(std::int64_t upper) override;
  void SetProgressPosition(std::int64_t position) override;
  std::int64_t ProgressUpper() const override { return m_bar.Upper(); }
  std::int64_t ProgressPosition() const override { return m_bar.Position(); }
  void SetCaption(const std::string& caption) override;
  void MoveOutOfTheWay() override;
  void ShowPathMessage(const std::string& text) override;
  void Destroy() override;

 private:
  static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnDeleteEvent(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void OnStopClicked(GtkButton* button, gpointer self);
  void ShowBar();
  void CloseByUser();

  GtkWidget* m_window = nullptr;
  GtkWidget* m_progressBar = nullptr;
  GtkWidget* m_stopButton = nullptr;
  CProgressBarModel m_bar;
  bool m_destroyed = false;
};
