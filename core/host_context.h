#pragma once

#include <string>

#include "core/message_target.h"
#include "platform/clock.h"

// The control center's shared state: the folders derived from the program's location, the root
// of the file services, this run's log file name and the window that receives copy progress.
// Every path is windows-1251 and every folder ends with "/".
class CHostContext {
 public:
  // Derives everything from the folder of the running program file. `owner` may be null: the
  // headless host has no window, and the messages meant for it go nowhere.
  explicit CHostContext(IMessageTarget* owner);
  // The same with another program folder in place of the executable's (it gets its "/").
  CHostContext(IMessageTarget* owner, std::string appDir);

  CHostContext(const CHostContext&) = delete;
  CHostContext& operator=(const CHostContext&) = delete;

  std::string m_appDir;
  std::string m_interfaceDir;  // empty when the folder is missing and cannot be created
  std::string m_rootDir;       // the only field that changes after construction (fs_setRoot)
  std::string m_logDir;
  IMessageTarget* m_owner;
  std::string m_logFileName;
};

// The folder of a program file: `programPath` cut after its last "/" (empty when it has none).
std::string FolderOfProgramFile(const std::string& programPath);

// "%i%02i%02i%02i%02i%02i.log" of the given local time, for example 20240131093005.log.
std::string FormatLogFileName(const platform::CLocalTime& time);
