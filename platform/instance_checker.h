#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/result.h"

// One running instance per user and instance name. A start-up lock makes the check and the
// registration one step, so two starts at once cannot both become the running instance; a later
// start that finds the running instance asks it to raise its window. On Linux the lock is a lock
// file (flock) and the running instance listens on a Unix-domain socket, both in the user's
// private folder (UserRuntimeFolder). On Windows the lock is a mutex named in the user's session
// and the running instance a message-only window of that name, which a later start posts its
// request to.
namespace platform {

class CInstanceChecker {
 public:
  explicit CInstanceChecker(std::string instanceName);
  // Releases the start-up lock if it is still held and stops listening.
  ~CInstanceChecker();
  CInstanceChecker(const CInstanceChecker&) = delete;
  CInstanceChecker& operator=(const CInstanceChecker&) = delete;

  // Takes the start-up lock, waiting as long as it takes. Fails when no private folder or no
  // lock file (on Windows, no mutex) can be had; the program must then not start, since it could
  // not tell whether another instance is at work on the same files.
  CResult<void> Lock();
  // True when a running instance answers.
  bool IsAnotherInstanceRunning();
  // Asks the running instance to raise its window, then releases the start-up lock.
  void ActivateRunningInstance();
  // Makes this process the running instance: from now on `onActivate` runs on the main loop
  // whenever a later start asks. Releases the start-up lock. Fails when the socket (the window)
  // cannot be set up: the process then runs without registering.
  CResult<void> RegisterInstance(std::function<void()> onActivate);

  // Answers the later starts waiting on the socket; run by the socket's watch (on Windows by the
  // window, once per request) on the main loop.
  void AcceptActivationRequests();

 private:
  void ReleaseLock();
  std::string SocketPath() const;

  // The system's objects behind the check: the lock, the connection to the running instance,
  // the listener and its watch.
  struct CHandles;

  std::string m_instanceName;
  std::string m_folder;
  std::unique_ptr<CHandles> m_handles;
  std::function<void()> m_onActivate;
};

}  // namespace platform
