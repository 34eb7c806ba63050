/*
 * Records a run's requests, converting its texts from the program's code page to UTF-8.
 */
#include "tests/downloader/recording_window.h"

#include "platform/code_page.h"

void CRecordingWindow::SetProgressRange(std::int64_t upper) {
  m_bar.SetRange(upper);
  // Taken from the bar after clamping, so a limit of -1 is recorded as 0.
  m_ranges.push_back(m_bar.Upper());
}

void CRecordingWindow::SetCaption(const std::string& caption) {
  m_captions.push_back(platform::AnsiToUtf8(caption));
  // Runs after the caption is stored, so the callback already finds it in m_captions.
  if (m_onCaption) {
    m_onCaption(m_captions.back());
  }
}

void CRecordingWindow::ShowPathMessage(const std::string& text) {
  m_pathMessages.push_back(platform::AnsiToUtf8(text));
}
