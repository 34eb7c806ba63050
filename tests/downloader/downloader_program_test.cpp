// The downloader program as users start it, on a display (the suite runs under xvfb-run).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "tests/downloader/downloader_process.h"
#include "tests/downloader/task_files.h"
#include "tests/host/dialog_windows.h"
#include "tests/support/child_process.h"
#include "tests/support/private_display.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DownloaderProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) {
      GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
  }

  std::vector<std::string> FolderArguments() const { return {"updates_dir=" + m_tasks.Slashed()}; }
  void AddTask(const std::string& file, const std::string& guid, const std::string& url) {
    m_tasks.Write(file, TaskXml(guid, m_targets.Path().string(), url, "Задание " + guid));
  }
  // Runs the downloader once more and checks that it finishes the task a.xml: `target` holds
  // `source`, the task file is gone and the report reads DONE.
  void ExpectNextRunCompletes(const fs::path& target, const std::string& source) {
    CDownloaderProcess downloader(FolderArguments(), m_runtime.Path().string());
    EXPECT_EQ(downloader.Wait(), 0);
    EXPECT_TRUE(ReadFileBytes(target) == source);
    EXPECT_FALSE(fs::exists(m_tasks.Path() / "a.xml"));
    EXPECT_NE(m_tasks.Read("a.xml.rep").find("cname=\"DONE\""), std::string::npos);
  }
  std::uintmax_t SizeOf(const fs::path& path) const {
    std::error_code ignored;
    auto size = fs::file_size(path, ignored);
    return ignored ? 0 : size;
  }

  CTestHttpServer m_server;
  CTempFolder m_tasks;
  CTempFolder m_targets;
  CTempFolder m_runtime;
};

TEST_F(DownloaderProgram, RunsAllTasksOfItsFolderAndExitsByItself) {
  std::string first = PatternBytes(180000);
  std::string second = PatternBytes(1000) + "second";
  m_server.AddFile("first.bin", first);
  m_server.AddFile("second.bin", second);
  AddTask("a.xml", "guid-a", m_server.Url("/files/first.bin"));
  AddTask("b.xml", "guid-b", m_server.Url("/files/second.bin"));

  CDownloaderProcess downloader(FolderArguments(), m_runtime.Path().string());
  EXPECT_EQ(downloader.Wait(), 0);
  EXPECT_EQ(m_targets.Read("first.bin"), first);
  EXPECT_EQ(m_targets.Read("second.bin"), second);
  EXPECT_FALSE(fs::exists(m_tasks.Path() / "a.xml"));
  EXPECT_FALSE(fs::exists(m_tasks.Path() / "b.xml"));
  ExpectReport(m_tasks.Read("a.xml.rep"), "guid-a", ExpectedStatus::Done, "", 175, 175);
  ExpectReport(m_tasks.Read("b.xml.rep"), "guid-b", ExpectedStatus::Done, "", 0, 0);
}

TEST_F(DownloaderProgram, AHugeTaskNameIsCutInTheCaptionAndTheTaskCompletes) {
  std::string name;
  for (int i = 0; i < 10'000'000; ++i) {
    name += "Ж";  // 20 MB of UTF-8
  }
  const std::string source = PatternBytes(120000);
  m_server.AddFile("named.bin", source);
  m_tasks.Write("a.xml",
                TaskXml("g", m_targets.Path().string(), m_server.Url("/files/named.bin"), name));
  CDownloaderProcess downloader(FolderArguments(), m_runtime.Path().string());
  EXPECT_EQ(downloader.Wait(), 0);
  EXPECT_TRUE(m_targets.Read("named.bin") == source);
  EXPECT_FALSE(fs::exists(m_tasks.Path() / "a.xml"));
  ExpectReport(m_tasks.Read("a.xml.rep"), "g", ExpectedStatus::Done, "", 117, 117);
}

TEST_F(DownloaderProgram, SecondStartDuringARunExitsAtOnceAndTouchesNothing) {
  std::string source = PatternBytes(600000);
  m_server.AddFile("slow.bin", source);
  AddTask("a.xml", "g", m_server.Url("/files/slow.bin?rate=400000"));
  CTempFolder otherTasks;
  otherTasks.Write("x.xml",
                   TaskXml("x", m_targets.Path().string(), m_server.Url("/files/slow.bin"), "x"));

  CDownloaderProcess first(FolderArguments(), m_runtime.Path().string());
  ASSERT_TRUE(WaitFor([&] { return fs::exists(m_tasks.Path() / "a.xml.rep"); }));
  CDownloaderProcess second({"updates_dir=" + otherTasks.Slashed()}, m_runtime.Path().string());
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_TRUE(first.Running()) << "the second start must not wait for the run";
  EXPECT_EQ(first.Wait(), 0);

  EXPECT_EQ(m_targets.Read("slow.bin?rate=400000"), source);
  ExpectReport(m_tasks.Read("a.xml.rep"), "g", ExpectedStatus::Done, "", 585, 585);
  EXPECT_TRUE(fs::exists(otherTasks.Path() / "x.xml"));
  EXPECT_FALSE(fs::exists(otherTasks.Path() / "x.xml.rep"));
  EXPECT_FALSE(fs::exists(m_targets.Path() / "slow.bin"));
  EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(DownloaderProgram, KilledAtAnyPointResumesToAnIdenticalFile) {
  constexpr std::size_t kSize = 1500000;
  std::string source = PatternBytes(kSize);
  m_server.AddFile("large.bin", source);
  const std::string name = "large.bin?rate=1500000";
  AddTask("a.xml", "g", m_server.Url("/files/" + name));
  const fs::path target = m_targets.Path() / name;

  std::vector<std::uintmax_t> killedAt;
  for (std::uintmax_t point : {kSize / 5, kSize / 2, kSize * 4 / 5}) {
    CDownloaderProcess downloader(FolderArguments(), m_runtime.Path().string());
    ASSERT_TRUE(WaitFor([&] { return SizeOf(target) >= point || !downloader.Running(); }));
    ASSERT_TRUE(downloader.Running()) << "finished before the kill at " << point;
    downloader.Kill();
    killedAt.push_back(SizeOf(target));
    EXPECT_TRUE(fs::exists(m_tasks.Path() / "a.xml"));
    // Killed between two rewrites the report reads LOADING; killed during one, it may be empty.
    std::string report = m_tasks.Read("a.xml.rep");
    EXPECT_TRUE(report.empty() || report.find("cname=\"LOADING\"") != std::string::npos) << report;
  }
  ExpectNextRunCompletes(target, source);

  // Every restart asked for the rest from where the file stood.
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(HeaderValue(requests[0], "Range"), "");
  for (std::size_t i = 0; i < killedAt.size(); ++i) {
    EXPECT_EQ(HeaderValue(requests[i + 1], "Range"), "bytes=" + std::to_string(killedAt[i]) + "-");
  }
}

// The end of the user's session (SIGTERM, as a logoff sends it) ends the run as the Stop button
// does: the partial file, its resume record and the ERROR report agree, and the next run
// resumes the file.
TEST_F(DownloaderProgram, TheSessionsEndStopsTheDownloadAsTheStopButtonDoes) {
  constexpr std::size_t kSize = 1200000;
  const std::string source = PatternBytes(kSize);
  m_server.AddFile("large.bin", source);
  const std::string name = "large.bin?rate=400000";
  AddTask("a.xml", "g", m_server.Url("/files/" + name));
  const fs::path target = m_targets.Path() / name;
  std::uintmax_t endedAt = 0;
  {
    CDownloaderProcess downloader(FolderArguments(), m_runtime.Path().string());
    ASSERT_TRUE(WaitFor([&] { return SizeOf(target) >= kSize / 4 || !downloader.Running(); }));
    ASSERT_TRUE(downloader.Running()) << "finished before the session's end";
    kill(downloader.Pid(), SIGTERM);
    EXPECT_EQ(downloader.Wait(10s), 0);
    endedAt = SizeOf(target);
  }
  ASSERT_LT(endedAt, kSize);
  const std::string report = m_tasks.Read("a.xml.rep");
  EXPECT_NE(report.find("<STATUS cname=\"ERROR\"><![CDATA[Прервано пользователем]]></STATUS>"),
            std::string::npos)
      << report;
  EXPECT_TRUE(fs::exists(m_tasks.Path() / "a.xml")) << "the task waits for the next run";

  ExpectNextRunCompletes(target, source);
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(HeaderValue(requests[1], "Range"), "bytes=" + std::to_string(endedAt) + "-");
}

// Minimised, the window would never be seen on a desktop without a task bar: under a window
// manager it is shown, small, in the bottom right corner, and the user's window keeps the focus.
TEST_F(DownloaderProgram, TheWindowIsShownInTheCornerAndLeavesTheFocusToTheUser) {
  CPrivateDisplay display;
  std::vector<std::string> environment;
  for (auto& variable : EnvironmentWithout("DISPLAY")) {
    if (!variable.starts_with("XDG_RUNTIME_DIR=")) {
      environment.push_back(std::move(variable));
    }
  }
  environment.push_back(display.Environment());
  environment.push_back("XDG_RUNTIME_DIR=" + m_runtime.Path().string());
  auto firstLine = [](const std::string& text) { return text.substr(0, text.find('\n')); };

  struct CEndedWithTheTest {
    pid_t m_pid;
    ~CEndedWithTheTest() {
      kill(m_pid, SIGKILL);
      WaitForExit(m_pid);
    }
  } usersWindow{SpawnChild({"xmessage", "-geometry", "400x100+100+100", "the user's window"},
                           {.m_environment = environment,
                            // It warns of fonts it lacks.
                            .m_error = CChildStream::WriteTo("/dev/null")})};
  std::string users;
  ASSERT_TRUE(WaitFor([&] {
    users = firstLine(display.Run({"xdotool", "search", "--onlyvisible", "--class", "xmessage"}));
    return !users.empty() && firstLine(display.Run({"xdotool", "getactivewindow"})) == users;
  })) << "the user's window never had the focus";

  m_server.AddFile("slow.bin", PatternBytes(300000));
  AddTask("a.xml", "g", m_server.Url("/files/slow.bin?rate=60000"));
  CDownloaderProcess downloader(FolderArguments(), environment, {});
  const std::string pid = std::to_string(downloader.Pid());
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = firstLine(display.Run({"xdotool", "search", "--onlyvisible", "--pid", pid}));
        return !window.empty() &&
               WindowProperty(display, window, "WM_STATE").find("Normal") != std::string::npos;
      },
      10s))
      << "the window is not shown: " << WindowProperty(display, window, "WM_STATE");
  // Once the download shows its progress, the window has long been managed.
  ASSERT_TRUE(WaitFor([&] {
    return display.Run({"xdotool", "getwindowname", window}).find(" из ") != std::string::npos;
  }));
  EXPECT_EQ(WindowProperty(display, window, "_NET_WM_STATE").find("HIDDEN"), std::string::npos);
  EXPECT_EQ(firstLine(display.Run({"xdotool", "getactivewindow"})), users);
  const CWindowGeometry geometry = ReadWindowGeometry(display, window);
  EXPECT_GT(geometry.m_top, 0) << "openbox draws a caption";
  EXPECT_EQ(geometry.OuterX() + geometry.OuterWidth(), 1280);
  EXPECT_EQ(geometry.OuterY() + geometry.OuterHeight(), 1024);
  EXPECT_LT(geometry.OuterWidth(), 400);
  EXPECT_LT(geometry.OuterHeight(), 100);
}

// While it lives, children started from this process inherit a file-size limit with SIGXFSZ
// ignored: their writes past the limit fail as on a full disk.
class CFullDiskForChildren {
 public:
  explicit CFullDiskForChildren(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit reduced = {limit, m_saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &reduced);
  }
  ~CFullDiskForChildren() {
    setrlimit(RLIMIT_FSIZE, &m_saved);
    signal(SIGXFSZ, m_savedHandler);
  }

 private:
  struct rlimit m_saved {};
  sighandler_t m_savedHandler;
};

TEST_F(DownloaderProgram, AFullDiskEndsTheRunWithAnErrorAndTheNextRunCompletesTheFile) {
  constexpr std::size_t kSize = 3000000;
  std::string source = PatternBytes(kSize);
  m_server.AddFile("big.bin", source);
  AddTask("a.xml", "g", m_server.Url("/files/big.bin"));
  const fs::path target = m_targets.Path() / "big.bin";
  {
    std::unique_ptr<CDownloaderProcess> downloader;
    {
      CFullDiskForChildren fullDisk(1 << 20);
      downloader =
          std::make_unique<CDownloaderProcess>(FolderArguments(), m_runtime.Path().string());
    }
    EXPECT_EQ(downloader->Wait(), 0);
  }
  std::string report = m_tasks.Read("a.xml.rep");
  EXPECT_NE(report.find("<STATUS cname=\"ERROR\"><![CDATA[Ошибка при доступе к файлу]]></STATUS>"),
            std::string::npos)
      << report;
  EXPECT_TRUE(fs::exists(m_tasks.Path() / "a.xml")) << "the task waits for the next run";
  const std::uintmax_t partial = SizeOf(target);
  EXPECT_EQ(partial, 1u << 20) << "the target keeps what the disk took";
  EXPECT_EQ(ReadFileBytes(target), source.substr(0, partial));

  ExpectNextRunCompletes(target, source);
  auto requests = m_server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(HeaderValue(requests[1], "Range"), "bytes=" + std::to_string(partial) + "-");
}

TEST_F(DownloaderProgram, EnterOrEscapeEndsTheRunAtOnceAndTheNextRunResumes) {
  const std::string xdotool = FindProgramOnPath("xdotool");
  ASSERT_FALSE(xdotool.empty()) << "scripts/setup.sh installs xdotool";
  std::string source = PatternBytes(150000);
  m_server.AddFile("file.bin", source);
  // Slow enough that the key lands long before the download could end.
  const std::string name = "file.bin?rate=60000";
  for (const char* key : {"Escape", "Return"}) {
    SCOPED_TRACE(key);
    AddTask("a.xml", "g", m_server.Url("/files/" + name));
    CDownloaderProcess downloader(FolderArguments(), m_runtime.Path().string());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(m_tasks.Path() / "a.xml.rep"); }));
    // Without a window manager the window is shown as it is, and can take the focus. Other
    // tests' programs come and go on the same display meanwhile, so the search and the key are
    // tried again while the program runs.
    const std::string pid = std::to_string(downloader.Pid());
    for (int attempt = 0; attempt < 20 && downloader.Running(); ++attempt) {
      auto found = RunChild({xdotool, "search", "--sync", "--onlyvisible", "--pid", pid}, "");
      std::string window = found.m_output.substr(0, found.m_output.find('\n'));
      if (!window.empty()) {
        RunChild({xdotool, "windowfocus", "--sync", window, "key", key}, "");
      }
      WaitFor([&] { return !downloader.Running(); }, 500ms);
    }
    EXPECT_EQ(downloader.Wait(), 0);
    // It ended without waiting for the download: task file, partial target and LOADING report
    // stay for the next run.
    EXPECT_TRUE(fs::exists(m_tasks.Path() / "a.xml"));
    EXPECT_LT(SizeOf(m_targets.Path() / name), source.size());
    EXPECT_NE(m_tasks.Read("a.xml.rep").find("cname=\"LOADING\""), std::string::npos);

    CDownloaderProcess next(FolderArguments(), m_runtime.Path().string());
    EXPECT_EQ(next.Wait(), 0);
    EXPECT_EQ(m_targets.Read(name), source);
    EXPECT_FALSE(fs::exists(m_tasks.Path() / "a.xml"));
    fs::remove(m_targets.Path() / name);
    fs::remove(m_tasks.Path() / "a.xml.rep");
  }
}

// The single-instance guard keeps its lock only where nobody else can reach it; where no such
// folder exists the program refuses to start instead of running unguarded.
TEST_F(DownloaderProgram, TheGuardUsesOnlyAPrivateFolderOrTheProgramRefusesToStart) {
  constexpr uid_t kOtherUser = 65534;
  const bool root = geteuid() == 0;
  // Makes a folder with `mode` (exactly, whatever the umask), owned by `owner` when given.
  const auto makeFolder = [](const fs::path& path, mode_t mode, std::optional<uid_t> owner = {}) {
    fs::create_directories(path);
    chmod(path.c_str(), mode);
    if (owner) {
      EXPECT_EQ(chown(path.c_str(), *owner, *owner), 0);
    }
  };
  struct Case {
    const char* what;
    bool needsRoot;
    // Prepares the folders below `root`; gives the variables added to the environment.
    std::function<std::vector<std::string>(const fs::path& root)> setUp;
    const char* lockFolder;  // below root; nullptr: the program must refuse to start
  } cases[] = {
      {"a private runtime folder", false,
       [&](const fs::path& r) {
         makeFolder(r / "run", 0700);
         return std::vector<std::string>{"XDG_RUNTIME_DIR=" + (r / "run").string(),
                                         "HOME=" + (r / "home").string()};
       },
       "run"},
      {"no runtime folder: the cache in the home folder", false,
       [&](const fs::path& r) {
         makeFolder(r / "home", 0755);
         return std::vector<std::string>{"HOME=" + (r / "home").string()};
       },
       "home/.cache/kestrane"},
      {"a runtime folder that others can read", false,
       [&](const fs::path& r) {
         makeFolder(r / "run", 0755);
         makeFolder(r / "home", 0755);
         return std::vector<std::string>{"XDG_RUNTIME_DIR=" + (r / "run").string(),
                                         "HOME=" + (r / "home").string()};
       },
       "home/.cache/kestrane"},
      {"a runtime folder of another user", true,
       [&](const fs::path& r) {
         makeFolder(r / "run", 0700, kOtherUser);
         makeFolder(r / "home", 0755);
         return std::vector<std::string>{"XDG_RUNTIME_DIR=" + (r / "run").string(),
                                         "HOME=" + (r / "home").string()};
       },
       "home/.cache/kestrane"},
      {"the cache folder named by XDG_CACHE_HOME", false,
       [&](const fs::path& r) {
         makeFolder(r / "cache", 0700);
         makeFolder(r / "home", 0755);
         return std::vector<std::string>{"XDG_CACHE_HOME=" + (r / "cache").string(),
                                         "HOME=" + (r / "home").string()};
       },
       "cache/kestrane"},
      {"no runtime folder, no cache, no home", false,
       [&](const fs::path&) { return std::vector<std::string>{}; }, nullptr},
      {"a cache folder that anyone can write", false,
       [&](const fs::path& r) {
         makeFolder(r / "cache", 0777);
         return std::vector<std::string>{"XDG_CACHE_HOME=" + (r / "cache").string()};
       },
       nullptr},
      {"our folder in the cache belongs to another user", true,
       [&](const fs::path& r) {
         makeFolder(r / "home/.cache", 0700);
         makeFolder(r / "home/.cache/kestrane", 0700, kOtherUser);
         return std::vector<std::string>{"HOME=" + (r / "home").string()};
       },
       nullptr},
      {"our folder in the cache is open to the group", false,
       [&](const fs::path& r) {
         makeFolder(r / "home/.cache/kestrane", 0770);
         return std::vector<std::string>{"HOME=" + (r / "home").string()};
       },
       nullptr},
      {"our folder in the cache is a link", false,
       [&](const fs::path& r) {
         makeFolder(r / "elsewhere", 0700);
         makeFolder(r / "home/.cache", 0700);
         fs::create_directory_symlink(r / "elsewhere", r / "home/.cache/kestrane");
         return std::vector<std::string>{"HOME=" + (r / "home").string()};
       },
       nullptr},
  };
  // The test's own environment (display and all) without the variables the guard reads.
  std::vector<std::string> base;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0 &&
        std::strncmp(*entry, "XDG_CACHE_HOME=", 15) != 0 && std::strncmp(*entry, "HOME=", 5) != 0) {
      base.emplace_back(*entry);
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !root) {
      continue;  // only root can give a folder to another user
    }
    CTempFolder folders;
    std::vector<std::string> environment = base;
    for (auto& variable : c.setUp(folders.Path())) {
      environment.push_back(std::move(variable));
    }
    const fs::path errors = m_tasks.Path() / "stderr.txt";
    CDownloaderProcess downloader(FolderArguments(), environment, errors.string());
    const int status = downloader.Wait();
    const std::string said = ReadFileBytes(errors);
    fs::remove(errors);
    if (c.lockFolder == nullptr) {
      EXPECT_NE(status, 0);
      EXPECT_EQ(said.find("downloader: cannot start"), 0u) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      continue;
    }
    EXPECT_EQ(status, 0) << said;
    const fs::path folder = folders.Path() / c.lockFolder;
    struct stat folderStatus {};
    ASSERT_EQ(lstat(folder.c_str(), &folderStatus), 0);
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(folder / "CInstanceChecker_Downloader.lock"));
  }
}

}  // namespace
