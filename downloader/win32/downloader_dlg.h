#pragma once

#include <windows.h>

#include "downloader/progress_window_base.h"

// The progress window: dialog 102 of the program's resources with its caption, the progress bar
// and the Stop button, shown small in the bottom right corner of the work area while the run
// goes on. Its modal run holds the whole run of the downloader; the run's messages arrive as
// the window's own posted WM_DL_* messages, from the worker thread too.
class CDownloaderDlg : public CProgressWindowBase {
 public:
  // Registers the common controls' classes (the progress bar).
  static bool InitToolkit();

  CDownloaderDlg() = default;
  ~CDownloaderDlg() override;
  CDownloaderDlg(const CDownloaderDlg&) = delete;
  CDownloaderDlg& operator=(const CDownloaderDlg&) = delete;

  void RunModal(const std::function<void()>& onInitDialog) override;
  void Raise() override;
  PostDownloadMessage MessagePoster() override;

  void SetCaption(const std::string& caption) override;
  void MoveOutOfTheWay() override;
  void ShowPathMessage(const std::string& text) override;

 protected:
  void ShowBar() override;
  void DestroyToolkitWindow() override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnCommand(WORD command);

  HWND m_window = nullptr;
  HICON m_largeIcon = nullptr;
  HICON m_smallIcon = nullptr;
  HHOOK m_keyboardHook = nullptr;
  const std::function<void()>* m_onInitDialog = nullptr;  // during RunModal
};
