#pragma once

#include <cstdint>
#include <string>

#include "host/bridge/bridge_window.h"

// A window that records what the window methods receive, to see the coerced arguments arrive,
// and answers with what the test sets.
class CRecordingWindow final : public IBridgeWindow {
 public:
  std::string SelectFolder() override { return m_folderAnswer; }
  std::string SelectFile(const std::string& filter) override {
    m_filter = filter;
    ++m_fileSelections;
    return m_fileAnswer;
  }
  std::int32_t OpenDialog(const CDialogRequest& request) override {
    m_request = request;
    ++m_dialogs;
    return 1;
  }
  void CloseDialog() override { ++m_closes; }
  void TerminateApplication() override { ++m_terminations; }
  void SetCaption(const std::string& caption) override { m_caption = caption; }

  std::string m_folderAnswer, m_fileAnswer;  // windows-1251
  CDialogRequest m_request;
  std::string m_filter;
  std::string m_caption;
  int m_fileSelections = 0, m_dialogs = 0, m_closes = 0, m_terminations = 0;
};
