#pragma once

#include <functional>
#include <string>
#include <vector>

#include "downloader/download_window.h"
#include "downloader/progress_bar_model.h"

// A window for headless runs: keeps the progress bar's figures as the real one does and records
// what the run asked of it. Texts are recorded as UTF-8.
class CRecordingWindow : public IDownloadWindow {
 public:
  void SetProgressRange(std::int64_t upper) override;
  void SetProgressPosition(std::int64_t position) override { m_bar.SetPosition(position); }
  std::int64_t ProgressUpper() const override { return m_bar.Upper(); }
  std::int64_t ProgressPosition() const override { return m_bar.Position(); }
  void SetCaption(const std::string& caption) override;
  void MoveOutOfTheWay() override { m_outOfTheWay = true; }
  void ShowPathMessage(const std::string& text) override;
  void Destroy() override { m_destroyed = true; }

  std::vector<std::string> m_captions;
  std::vector<std::int64_t> m_ranges;
  std::vector<std::string> m_pathMessages;
  bool m_outOfTheWay = false;
  bool m_destroyed = false;
  // Called after every caption change with the new caption (UTF-8).
  std::function<void(const std::string&)> m_onCaption;

 private:
  CProgressBarModel m_bar;
};
