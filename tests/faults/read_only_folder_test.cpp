// The file methods against a folder whose files may be written but whose entries may not change:
// the files are written in place (no rename can replace them there), and every method that would
// add, remove or rename an entry refuses with its failure result.

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/faults/fault_helpers.h"
#include "tests/support/child_process.h"
#include "tests/support/running_child.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// An empty ZIP archive: the end-of-central-directory record alone.
const std::string kEmptyArchive = std::string("PK\x05\x06", 4) + std::string(18, '\0');

TEST(ReadOnlyFolder, ItsFilesAreWrittenInPlaceAndItsEntriesStay) {
  CTempFolder app;
  CTempFolder data;
  // The child may run as an unprivileged user: let it reach the folders.
  fs::permissions(app.Path(), fs::perms::all);
  fs::permissions(data.Path(), fs::perms::all);
  data.Write("source.bin", std::string(100000, 's'));
  fs::create_directory(data.Path() / "locked");
  const std::vector<std::pair<std::string, std::string>> files = {{"locked/data.txt", "old text"},
                                                                  {"locked/target.bin", "old copy"},
                                                                  {"locked/a.zip", kEmptyArchive}};
  for (const auto& [name, bytes] : files) {
    fs::permissions(data.Write(name, bytes), fs::perms::all & ~fs::perms::others_exec &
                                                 ~fs::perms::group_exec & ~fs::perms::owner_exec);
  }
  fs::permissions(data.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                              fs::perms::group_read | fs::perms::group_exec |
                                              fs::perms::others_read | fs::perms::others_exec);

  // A copy in the open program folder: the build tree may lie where the user cannot reach.
  const fs::path program = app.Path() / "kestrane-bridge";
  fs::copy_file(ProgramPath("kestrane-bridge"), program);
  CRunningChild bridge({program.string(), "--app-dir", app.Path().string()}, {},
                       {.m_unprivileged = true});
  const std::string base = data.Slashed();
  const std::string locked = base + "locked/";
  struct Case {
    std::string request;
    std::string answer;
  } cases[] = {
      {R"(["fs_write",")" + base + R"(free.txt","new"])", R"({"result":3})"},  // works elsewhere
      {R"(["fs_write",")" + locked + R"(data.txt","new text"])", R"({"result":8})"},
      {R"(["fs_copy",")" + base + R"(source.bin",")" + locked + R"(target.bin"])",
       R"({"result":1})"},
      {R"(["fs_arhive_write",")" + locked + R"(a.zip","n.txt","text"])", R"({"result":1})"},
      {R"(["fs_arhive_read",")" + locked + R"(a.zip","n.txt"])", R"({"result":"text"})"},
      {R"(["fs_write",")" + locked + R"(new.txt","new"])", R"({"result":0})"},
      {R"(["fs_copy",")" + base + R"(source.bin",")" + locked + R"(new.bin"])", R"({"result":0})"},
      {R"(["fs_del",")" + locked + R"(data.txt"])", R"({"result":0})"},
      {R"(["fs_move",")" + locked + R"(data.txt",")" + base + R"(moved.txt"])", R"({"result":0})"},
      {R"(["fs_setRoot",")" + locked + R"("])", R"({"result":")" + locked + R"("})"},
      {R"(["fs_create","sub"])", R"({"result":0})"},
  };
  for (const auto& c : cases) {
    bridge.SendLine(c.request);
    EXPECT_EQ(bridge.ReadLine(), c.answer) << c.request;
  }
  EXPECT_EQ(data.Read("locked/data.txt"), "new text");
  EXPECT_EQ(data.Read("locked/target.bin"), std::string(100000, 's'));
  EXPECT_EQ(NamesIn(data.Path() / "locked"),
            (std::vector<std::string>{"a.zip", "data.txt", "target.bin"}));
}

}  // namespace
