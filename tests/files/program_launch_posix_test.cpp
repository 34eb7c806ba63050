// What starting a program means on Linux: an execute bit, a session and a parent.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "files/program_launch.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class ProgramLaunchPosix : public ::testing::Test {
 protected:
  CTempFolder m_app;
  CTempFolder m_work;
  CHostContext m_host{nullptr, m_app.Slashed()};
};

TEST_F(ProgramLaunchPosix, TheStartedProgramIsNeitherOurChildNorInOurSession) {
  auto out = m_work.Path() / "out";
  EXPECT_TRUE(FsExec(m_host, "sh -c \"echo $PPID $(ps -o sid= -p $$) > " + out.string() +
                                 ".part; mv " + out.string() + ".part " + out.string() + "\""));
  // The intermediate process has been reaped and the program was never ours: no child is left.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  std::string text = WaitForFileBytes(out);
  int parent = 0, session = 0;
  ASSERT_EQ(std::sscanf(text.c_str(), "%d %d", &parent, &session), 2) << text;
  EXPECT_NE(parent, getpid());
  EXPECT_NE(session, getsid(0));
}

TEST_F(ProgramLaunchPosix, AFileWithoutTheExecuteBitIsNoProgram) {
  WriteFileBytes(m_work.Path() / "not-executable", "#!/bin/sh\ntrue\n");
  fs::permissions(m_work.Path() / "not-executable", fs::perms(0644));
  EXPECT_FALSE(FsExec(m_host, m_work.Slashed() + "not-executable"));
  EXPECT_TRUE(FsExec(m_host, "sh -c true")) << "a program of the system's, through PATH";
}

}  // namespace
