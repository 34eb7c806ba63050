/*
 * Plays several starts of one program inside a single test process and checks how a start learns
 * of an earlier one. A start takes the lock, then asks whether another instance runs, and
 * registers if none does; registering lets the lock go, so the next start's Lock can return. The
 * socket file in the runtime folder is what a dead instance may leave behind.
 */
#include "platform/instance_checker.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/message_loop.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

class CInstanceCheckerTest : public testing::Test {
 protected:
  // Must run before a checker is built: it points the runtime folder at this test's own temporary
  // one, replacing a value already set.
  void SetUp() override { setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1); }
  CTempFolder m_runtime;
};

TEST_F(CInstanceCheckerTest, LaterStartFindsTheRunningInstanceAndRaisesIt) {
  int raised = 0;
  platform::CInstanceChecker first("Test");
  ASSERT_TRUE(first.Lock());
  EXPECT_FALSE(first.IsAnotherInstanceRunning());
  ASSERT_TRUE(first.RegisterInstance([&] { ++raised; }));

  platform::CInstanceChecker second("Test");
  ASSERT_TRUE(second.Lock()) << "the first released the lock when it registered";
  EXPECT_TRUE(second.IsAnotherInstanceRunning());
  second.ActivateRunningInstance();
  // The request arrives through the message loop, so the loop has to run before the count can
  // change.
  EXPECT_TRUE(platform::RunMessagesUntil([&] { return raised == 1; }, 10s));

  platform::CInstanceChecker otherName("Other");
  ASSERT_TRUE(otherName.Lock());
  EXPECT_FALSE(otherName.IsAnotherInstanceRunning());
}

TEST_F(CInstanceCheckerTest, CheckWaitsUntilTheFirstStartHasRegistered) {
  platform::CInstanceChecker first("Test");
  ASSERT_TRUE(first.Lock());
  ASSERT_FALSE(first.IsAnotherInstanceRunning());
  bool secondSawFirst = false;
  // Started while the first still holds the lock, so Lock in this thread returns only after
  // RegisterInstance below.
  std::thread secondStart([&] {
    platform::CInstanceChecker second("Test");
    EXPECT_TRUE(second.Lock());
    secondSawFirst = second.IsAnotherInstanceRunning();
    second.ActivateRunningInstance();
  });
  // However long the first takes to register, the second start's check comes after it.
  ASSERT_TRUE(first.RegisterInstance([] {}));
  // Joining also orders the thread's write of secondSawFirst before the read that follows.
  secondStart.join();
  EXPECT_TRUE(secondSawFirst);
}

TEST_F(CInstanceCheckerTest, SocketLeftByADeadInstanceDoesNotCount) {
  {
    platform::CInstanceChecker gone("Test");
    ASSERT_TRUE(gone.Lock());
    ASSERT_TRUE(gone.RegisterInstance([] {}));
  }
  // What a killed instance leaves: the socket file, with nobody listening.
  std::string path = m_runtime.Slashed() + "CInstanceChecker_MMF_Test.socket";
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  // bind creates the file and fails on a path that exists, so the earlier instance must have left
  // none; close does not remove it.
  ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(stale);

  platform::CInstanceChecker next("Test");
  ASSERT_TRUE(next.Lock());
  EXPECT_FALSE(next.IsAnotherInstanceRunning());
  EXPECT_TRUE(next.RegisterInstance([] {}));
  platform::CInstanceChecker later("Test");
  ASSERT_TRUE(later.Lock());
  EXPECT_TRUE(later.IsAnotherInstanceRunning());
}

}  // namespace
