#include "files/program_launch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A program that writes its arguments, one per line, to the file its first argument names
// (complete when it appears).
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=\"$1\"\n"
    "shift\n"
    "printf '%s\\n' \"$@\" > \"$out.part\"\n"
    "mv \"$out.part\" \"$out\"\n";

fs::path WriteProgram(const fs::path& path, std::string_view text) {
  WriteFileBytes(path, text);
  fs::permissions(path, fs::perms(0755));
  return path;
}

class ProgramLaunch : public ::testing::Test {
 protected:
  CTempFolder m_app;
  CTempFolder m_work;
  CHostContext m_host{nullptr, m_app.Slashed()};
};

TEST_F(ProgramLaunch, AQuotedPathWithSpacesGetsItsArguments) {
  fs::create_directory(m_work.Path() / "my programs");
  auto program = WriteProgram(m_work.Path() / "my programs" / "record me", kRecorder);
  auto out = m_work.Path() / "out";
  std::string line = "\"" + program.string() + "\" " + out.string() +
                     R"( one "two words" a\"b "  padded  " C:\dir\ )";
  EXPECT_TRUE(FsExec(m_host, line));
  EXPECT_EQ(WaitForFileBytes(out), "one\ntwo words\na\"b\n  padded  \nC:\\dir\\\n");
}

TEST_F(ProgramLaunch, TheStartedProgramIsNeitherOurChildNorInOurSession) {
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

TEST_F(ProgramLaunch, ProgramLookup) {
  WriteProgram(m_app.Path() / "beside-the-program", kRecorder);
  WriteProgram(m_work.Path() / "in-the-current-folder", kRecorder);
  WriteProgram(m_work.Path() / "no-format", "just text, no interpreter line\n");
  m_work.Write("not-executable", kRecorder);
  auto saved = fs::current_path();
  fs::current_path(m_work.Path());
  const struct {
    std::string m_line;
    std::int32_t m_expected;
    const char* m_what;
  } kCases[] = {
      {"beside-the-program " + m_work.Slashed() + "a", 1, "the program's folder comes first"},
      {"in-the-current-folder x", 0, "never the current folder"},
      {"./in-the-current-folder " + m_work.Slashed() + "b", 1, "a path is used as given"},
      {".\\in-the-current-folder " + m_work.Slashed() + "c", 1, "with either separator"},
      {"sh -c true", 1, "PATH"},
      {"no-such-program-anywhere", 0, "missing"},
      {m_work.Slashed() + "missing", 0, "missing path"},
      {"./not-executable", 0, "no execute permission"},
      {"./no-format", 0, "not a format the system runs"},
      {m_work.Path().string(), 0, "a folder"},
      {"", 0, "empty"},
      {"  \t ", 0, "blank"},
      {"\"\" x", 0, "empty program name"},
  };
  // Empty and relative PATH entries would name the current folder: they are passed over.
  std::string savedPath = std::getenv("PATH");
  setenv("PATH", (":.:" + savedPath + ":").c_str(), 1);
  std::vector<std::int32_t> results;
  for (const auto& c : kCases) {
    results.push_back(static_cast<bool>(FsExec(m_host, c.m_line)));
  }
  setenv("PATH", savedPath.c_str(), 1);
  fs::current_path(saved);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(results[i], kCases[i].m_expected) << kCases[i].m_what;
  }
  // With no argument left, printf writes one empty line.
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(WaitForFileBytes(m_work.Path() / name), "\n") << name;
  }
}

}  // namespace
