// The POSIX backend's owner of a descriptor, which only the backend's files see.
#include "platform/posix/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/temp_folder.h"

namespace {

TEST(CDescriptor, OpenGivesTheCauseAndReleaseHandsOverTheDescriptor) {
  CTempFolder folder;
  auto missing = platform::CDescriptor::Open(folder.Slashed() + "missing", O_RDONLY);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), platform::CError::System(ENOENT));
  EXPECT_EQ(missing.error().Describe(),
            "open \"" + folder.Slashed() + "missing\": No such file or directory");

  auto opened = platform::CDescriptor::Open(folder.Slashed() + "made", O_WRONLY | O_CREAT);
  ASSERT_TRUE(opened);
  EXPECT_EQ(fcntl(opened->Get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  const int raw = opened->Release();
  EXPECT_FALSE(*opened);
  opened = platform::CDescriptor::Open(folder.Slashed() + "made", O_RDONLY);
  EXPECT_NE(fcntl(raw, F_GETFD), -1) << "a released descriptor stays open";
  close(raw);
}

}  // namespace
