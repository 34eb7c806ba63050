#pragma once

// What the copy tests share: a stand-in for the main window and a folder to copy in.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/host_context.h"
#include "files/copy_messages.h"
#include "files/file_copy.h"
#include "platform/message_loop.h"
#include "tests/support/temp_folder.h"

// Stands in for the main window: records each message as the window will show it to the page,
// the two values printed as signed 32-bit numbers.
class CRecordingOwner : public IMessageTarget {
 public:
  void OnPostedMessage(unsigned message, std::uint32_t wParam, std::uint32_t lParam) override {
    const char* name = message == WM_FS_COPY_START      ? "start"
                       : message == WM_FS_COPY_PROGRESS ? "progress"
                       : message == WM_FS_COPY_END      ? "end"
                       : message == WM_FS_COPY_ERROR    ? "error"
                                                        : "unknown";
    char text[64];
    if (message == WM_FS_COPY_ERROR) {
      std::snprintf(text, sizeof text, "%s", name);
    } else {
      std::snprintf(text, sizeof text, "%s %i,%i", name, static_cast<std::int32_t>(wParam),
                    static_cast<std::int32_t>(lParam));
    }
    m_events.push_back(text);
  }

  std::vector<std::string> m_events;
};

class FileCopy : public ::testing::Test {
 protected:
  FileCopy() { platform::PumpMessages(); }

  // Runs fs_copy, notes when it returned, then lets the main loop run as the window's would.
  std::int32_t Copy(const std::string& source, const std::string& target) {
    std::int32_t result = static_cast<bool>(FsCopy(m_host, source, target));
    m_owner.m_events.push_back("returned " + std::to_string(result));
    platform::PumpMessages();
    return result;
  }

  std::string Path(const std::string& name) const { return m_folder.Slashed() + name; }

  // The names in the folder apart from the host's own folders: no temporary file may remain.
  std::vector<std::string> Names() const {
    std::vector<std::string> names = NamesIn(m_folder.Path());
    std::erase_if(names,
                  [](const std::string& name) { return name == "interface" || name == "Log"; });
    return names;
  }

  CTempFolder m_folder;
  CRecordingOwner m_owner;
  CHostContext m_host{&m_owner, m_folder.Slashed()};
};

using Events = std::vector<std::string>;
