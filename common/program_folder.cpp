#include "common/program_folder.h"

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/symbolic_link.h"
#include "platform/user_folders.h"

namespace {

constexpr std::string_view kWillFail =
    ": the run log and files written beside the program will fail";

}  // namespace

std::string FolderOfProgramFile(const std::string& programPath) {
  // Either separator: Windows separates the folders of a path with "\".
  std::size_t slash = programPath.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : programPath.substr(0, slash + 1);
}

platform::CResult<void> LinkInstalledEntries(const std::string& perUserFolder,
                                             const std::string& installedFolder) {
  for (std::string_view entry : kInstalledEntries) {
    const std::string target = installedFolder + std::string(entry);
    if (!platform::PathExists(target)) {
      continue;
    }
    auto linked = platform::PointLinkAt(perUserFolder + std::string(entry), target);
    if (!linked) {
      return linked.error();
    }
  }
  return {};
}

CProgramFolder ChooseProgramFolder(const std::string& folder) {
  if (folder.empty() || platform::CanCreateEntriesIn(folder)) {
    return {folder, {}};
  }
  const std::string readOnly = "the program folder " + folder + " is read-only";
  const std::string data = platform::UserDataFolder();
  if (data.empty()) {
    return {folder, readOnly + " and there is no per-user folder (neither XDG_DATA_HOME nor HOME " +
                        "is an absolute path)" + std::string(kWillFail)};
  }
  const std::string perUser = data + "kestrane/";
  if (auto made = platform::MakeUserFolder(perUser); !made) {
    return {folder, readOnly + " and the per-user folder " + perUser + " cannot be made (" +
                        platform::Utf8ToAnsi(made.error().Describe()) + ")" +
                        std::string(kWillFail)};
  }
  if (!platform::CanCreateEntriesIn(perUser)) {
    return {folder,
            readOnly + " and so is the per-user folder " + perUser + std::string(kWillFail)};
  }
  // The links lead to the running program's own folder: the executable's, whatever name it was
  // started by, so a start through a link in the per-user folder keeps them pointing home.
  const std::string installed = FolderOfProgramFile(platform::ProgramFilePath());
  if (auto linked = LinkInstalledEntries(perUser, installed); !linked) {
    return {perUser,
            "the per-user program folder " + perUser + " lacks links to " + installed + " (" +
                platform::Utf8ToAnsi(linked.error().Describe()) +
                "): the installed pages or programs may be missing there",
            true};
  }
  return {perUser, {}, true};
}
