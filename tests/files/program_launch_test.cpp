#include "files/program_launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/support/system_names.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A copy of the argument recorder (argument_recorder.cpp) at `path` + the system's suffix for a
// program: it writes its arguments, one per line, to the file its first argument names.
fs::path PlaceRecorder(fs::path path) {
  path += kProgramSuffix;
  fs::copy_file(KESTRANE_ARGUMENT_RECORDER, path);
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
  auto program = PlaceRecorder(m_work.Path() / "my programs" / "record me");
  auto out = m_work.Path() / "out";
  // The command line is windows-1251: "\xCC\xE8\xF0" is the Cyrillic word that arrives as UTF-8.
  std::string line = "\"" + program.string() + "\" " + out.string() +
                     R"( one "two words" a\"b "  padded  " C:\dir\ )" + "\xCC\xE8\xF0";
  EXPECT_TRUE(FsExec(m_host, line));
  EXPECT_EQ(WaitForFileBytes(out), "one\ntwo words\na\"b\n  padded  \nC:\\dir\\\nМир\n");
}

TEST_F(ProgramLaunch, ProgramLookup) {
  PlaceRecorder(m_app.Path() / "beside-the-program");
  PlaceRecorder(m_work.Path() / "in-the-current-folder");
  fs::create_directory(m_work.Path() / "on the path");
  PlaceRecorder(m_work.Path() / "on the path" / "on-the-path");
  const std::string format = std::string("no-format") + kProgramSuffix;
  WriteFileBytes(m_work.Path() / format, "just text, no interpreter line\n");
  // Executable where the system has the bit: what fails is the format.
  fs::permissions(m_work.Path() / format, fs::perms(0755));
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
      {"on-the-path " + m_work.Slashed() + "d", 1, "PATH"},
      {"no-such-program-anywhere", 0, "missing"},
      {m_work.Slashed() + "missing", 0, "missing path"},
      {"./" + format, 0, "not a format the system runs"},
      {m_work.Path().string(), 0, "a folder"},
      {"", 0, "empty"},
      {"  \t ", 0, "blank"},
      {"\"\" x", 0, "empty program name"},
  };
  // Empty and relative PATH entries would name the current folder: they are passed over.
  const std::string savedPath = std::getenv("PATH");
  const std::string separator(1, kPathListSeparator);
  SetEnvironmentValue("PATH", separator + "." + separator + m_work.Slashed() + "on the path" +
                                  separator + savedPath + separator);
  std::vector<std::int32_t> results;
  for (const auto& c : kCases) {
    results.push_back(static_cast<bool>(FsExec(m_host, c.m_line)));
  }
  SetEnvironmentValue("PATH", savedPath);
  fs::current_path(saved);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    EXPECT_EQ(results[i], kCases[i].m_expected) << kCases[i].m_what;
  }
  // With no argument left, the file is empty.
  for (const char* name : {"a", "b", "c", "d"}) {
    EXPECT_EQ(WaitForFileBytes(m_work.Path() / name), "") << name;
  }
}

}  // namespace
