// Every file and folder call of the file services fails in turn, with each error it can meet:
// nothing is lost, every failure is reported, and the operation then goes on.

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/archive_write.h"
#include "files/copy_messages.h"
#include "files/file_copy.h"
#include "files/run_log.h"
#include "files/simple_operations.h"
#include "files/text_files.h"
#include "platform/message_loop.h"
#include "tests/faults/anomaly_table.h"
#include "tests/support/raw_zip.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The copy's last message: "end" or "error", as the window hands it to the page.
class CLastCopyMessage : public IMessageTarget {
 public:
  void OnPostedMessage(unsigned message, std::uint32_t, std::uint32_t) override {
    if (message == WM_FS_COPY_END || message == WM_FS_COPY_ERROR) {
      m_last = message == WM_FS_COPY_END ? "end" : "error";
      ++m_finals;
    }
  }
  std::string m_last;
  int m_finals = 0;
};

COutcome Answer(const platform::CResult<void>& result) {
  return {static_cast<bool>(result), result ? "" : result.error().Describe()};
}

COutcome Answer(const zip::CZipResult<void>& result) {
  return {static_cast<bool>(result), result ? "" : result.error().Describe()};
}

void Put(const fs::path& file, std::string_view bytes) {
  WriteFileBytes(file, bytes);
}

TEST(Anomalies, EveryFileServiceCallFailsInTurnAndNothingIsLost) {
  CTempFolder app;
  CLastCopyMessage owner;
  CHostContext host(&owner, app.Slashed());
  platform::PumpMessages();
  const fs::path logFile = fs::path(host.m_logDir) / host.m_logFileName;
  const std::string folder = app.Slashed();
  // Two chunks and a piece: the progress after each chunk, and a write past the first.
  const std::string copied(kCopyChunkSize + 1000, 'c');

  const std::vector<CAnomalyOperation> operations = {
      {"fs_write over a file", [](const fs::path& at) { Put(at / "data.txt", "old text"); },
       [&] {
         auto written = WriteTextFile(folder + "data.txt", "the new text, longer");
         return COutcome{written && *written == 20, written ? "" : written.error().Describe()};
       }},
      {"fs_write of a new file", [](const fs::path&) {},
       [&] {
         auto written = WriteTextFile(folder + "new.txt", "fresh");
         return COutcome{written && *written == 5, written ? "" : written.error().Describe()};
       }},
      {"fs_create", [](const fs::path&) {}, [&] { return Answer(FsCreate(host, "made")); }},
      {"fs_setRoot's folder", [](const fs::path& at) { fs::create_directory(at / "work"); },
       [&] {
         FsSetRoot(host, folder + "work/");
         COutcome outcome = Answer(FsCreate(host, "made"));
         FsSetRoot(host, "");
         return outcome;
       }},
      {"fs_copy over a file",
       [&](const fs::path& at) {
         Put(at / "source", copied);
         Put(at / "target", "old target");
       },
       [&] {
         owner.m_last.clear();
         owner.m_finals = 0;
         COutcome outcome = Answer(FsCopy(host, folder + "source", folder + "target"));
         platform::PumpMessages();
         outcome.m_callbacksAgree =
             owner.m_finals == 1 && owner.m_last == (outcome.m_succeeded ? "end" : "error");
         return outcome;
       }},
      {"fs_move over a file",
       [](const fs::path& at) {
         Put(at / "a.txt", "moved");
         Put(at / "b.txt", "replaced");
       },
       [&] { return Answer(FsMove(folder + "a.txt", folder + "b.txt")); }},
      {"fs_del",
       [](const fs::path& at) {
         Put(at / "a.txt", "deleted");
         Put(at / "b.txt", "kept");
       },
       [&] { return Answer(FsDel(folder + "a.txt")); }},
      {"fs_arhive_write",
       [](const fs::path& at) {
         // One entry kept as it is stored, the other replaced by a rewrite of the whole archive.
         CRawZip archive;
         archive.m_entries = {DeflatedZipEntry("a.txt", "kept entry, kept entry, kept entry"),
                              StoredZipEntry("b.txt", "old text")};
         archive.m_comment = "the comment";
         Put(at / "archive.zip", BuildRawZip(archive));
       },
       [&] { return Answer(FsArchiveWrite(folder + "archive.zip", "b.txt", "the new text")); }},
      {"fs_log",
       [&](const fs::path& at) {
         fs::create_directory(at / "Log");
         Put(logFile, "00:00:00\tearlier\r\n");
       },
       [&] {
         WriteLog(host, "later");
         return COutcome{ReadFileBytes(logFile).ends_with("\tlater\r\n"), ""};
       },
       false},
  };

  RunAnomalyTable(operations, app.Path());
}

}  // namespace
