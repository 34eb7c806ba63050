// The pages' web processes in WebKit's sandbox, as users meet them: the real kestrane with a
// main and a secondary window, its web processes looked at from outside through /proc, under
// X11 and under Wayland; and what it does where the sandbox cannot start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

std::string ProcFile(pid_t pid, const std::string& name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

std::string MountNamespace(pid_t pid) {
  std::error_code error;
  return fs::read_symlink(ProcFile(pid, "ns/mnt"), error).string();
}

// The parent from /proc/PID/stat, read after the command name (which may hold ") ").
pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadFileBytes(ProcFile(pid, "stat"));
  const std::size_t end = stat.rfind(')');
  if (end == std::string::npos) {
    return 0;
  }
  std::istringstream fields(stat.substr(end + 1));
  char state = 0;
  pid_t parent = 0;
  fields >> state >> parent;
  return parent;
}

// WebKit's page processes below `ancestor`; sandboxed, bubblewrap stands in between.
std::vector<pid_t> WebProcessesBelow(pid_t ancestor) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const pid_t pid = std::atoi(entry.path().filename().c_str());
    if (pid <= 0 || ReadFileBytes(ProcFile(pid, "comm")) != "WebKitWebProces\n") {
      continue;
    }
    for (pid_t up = ParentOf(pid); up > 1; up = ParentOf(up)) {
      if (up == ancestor) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

// `path` as the process `pid` sees it.
fs::path InViewOf(pid_t pid, const fs::path& path) {
  return fs::path(ProcFile(pid, "root")) / path.relative_path();
}

// The main page reads a file of the home folder through the bridge and opens a modeless
// secondary window, whose page calls the bridge too.
void AddPages(CKestraneProgram& program, const fs::path& home) {
  program.AddPage("content.htm",
                  "<script>report('secret', window.external.fs_read('secret.txt', '" +
                      home.string() +
                      "/'));\n"
                      "report('opened', window.external.dialog_open('second.htm', "
                      "20, 20, 300, 200, true, false, false));</script>");
  program.AddPage("second.htm",
                  "<script>report('second', window.external.fs_file_exist(root + "
                  "'interface/second.htm'));</script>");
}

void ExpectTheBridgeWorks(CKestraneProgram& program) {
  EXPECT_EQ(program.Result("secret"), "for the user only");
  EXPECT_EQ(program.Result("opened"), "1");
  EXPECT_EQ(program.Result("second"), "1");
}

// Both windows' processes: another mount namespace than kestrane's, with the program folder
// and the transport's socket in it and the rest of the home folder not.
void ExpectPagesSandboxed(CKestraneProgram& program, const fs::path& home) {
  std::vector<pid_t> pages;
  ASSERT_TRUE(WaitFor([&] {
    pages = WebProcessesBelow(program.Pid());
    return pages.size() >= 2;
  })) << "fewer than two web processes below kestrane";
  const std::string own = MountNamespace(program.Pid());
  ASSERT_FALSE(own.empty());
  for (pid_t page : pages) {
    SCOPED_TRACE("web process " + std::to_string(page));
    EXPECT_NE(MountNamespace(page), own);
    EXPECT_TRUE(fs::exists(InViewOf(page, program.Folder() / "interface/second.htm")));
    EXPECT_TRUE(fs::exists(InViewOf(page, program.SocketPath())));
    EXPECT_FALSE(fs::exists(InViewOf(page, home / "secret.txt")));
    EXPECT_TRUE(fs::exists(home / "secret.txt"));
  }
}

class WebSandbox : public ::testing::Test {
 protected:
  void SetUp() override { m_home.Write("secret.txt", "for the user only"); }

  CTempFolder m_home;
};

TEST_F(WebSandbox, UnderX11BothWindowsPagesRunInItAndTheirBridgeCallsWork) {
  CKestraneProgram program;
  AddPages(program, m_home.Path());
  program.Start({"HOME=" + m_home.Path().string()});
  ExpectTheBridgeWorks(program);
  ExpectPagesSandboxed(program, m_home.Path());
}

TEST_F(WebSandbox, UnderWaylandBothWindowsPagesRunInItAndTheirBridgeCallsWork) {
  const std::string weston = FindProgramOnPath("weston");
  if (weston.empty()) {
    GTEST_SKIP() << "weston is not installed (scripts/setup.sh installs it)";
  }
  // The compositor goes after kestrane, which would otherwise lose its display.
  std::unique_ptr<CRunningChild> compositor;
  CKestraneProgram program;
  AddPages(program, m_home.Path());
  // A compositor with no screen, its socket in kestrane's runtime folder, as a session has it.
  const fs::path runtime = program.RuntimeFolder();
  CChildOptions options;
  options.m_environment = {"XDG_RUNTIME_DIR=" + runtime.string()};
  compositor = std::make_unique<CRunningChild>(
      std::vector<std::string>{weston, "--backend=headless-backend.so", "--socket=wayland-test",
                               "--idle-time=0", "--log=" + (runtime / "weston.log").string()},
      std::string(), options);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(runtime / "wayland-test"); }))
      << ReadFileBytes(runtime / "weston.log");
  program.Start(
      {"HOME=" + m_home.Path().string(), "GDK_BACKEND=wayland", "WAYLAND_DISPLAY=wayland-test"});
  ExpectTheBridgeWorks(program);
  ExpectPagesSandboxed(program, m_home.Path());
}

// The folders that WebKit's sandbox names after `pid` in `flatpak`: webkit-<pid>-<n>.
std::vector<std::string> InstanceFoldersOf(const fs::path& flatpak, pid_t pid) {
  const std::string prefix = "webkit-" + std::to_string(pid) + "-";
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& item : fs::directory_iterator(flatpak, error)) {
    const std::string name = item.path().filename().string();
    if (name.starts_with(prefix)) {
      names.push_back(name);
    }
  }
  return names;
}

// For every web process it starts, WebKit's sandbox makes a folder in the runtime folder's
// .flatpak/ named after kestrane's pid (webkit-<pid>-<n>, with bubblewrap's bwrapinfo.json) and
// never removes it. kestrane removes its own when it ends, however it is ended, and leaves what
// belongs to others: another pid's folder, one whose pid starts with kestrane's, Flatpak's own.
TEST_F(WebSandbox, ItsFoldersInTheRuntimeFolderGoWhenKestraneEnds) {
  const struct {
    const char* m_what;
    bool m_signal;  // SIGTERM, as a session's end sends it; else the page's app_terminate
  } kCases[] = {{"ended by SIGTERM", true}, {"ended by its page", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    CKestraneProgram program;
    AddPages(program, m_home.Path());
    program.AddPage("content.htm",
                    "<script>report('opened', window.external.dialog_open('second.htm', "
                    "20, 20, 300, 200, true, false, false));\n"
                    "waitFor('end', function () { window.external.app_terminate(); });</script>");
    program.Start({"HOME=" + m_home.Path().string()});
    ASSERT_EQ(program.Result("opened"), "1");
    ASSERT_EQ(program.Result("second"), "1");
    const fs::path flatpak = program.RuntimeFolder() / ".flatpak";
    // One folder for each window's web process.
    ASSERT_TRUE(WaitFor([&] { return InstanceFoldersOf(flatpak, program.Pid()).size() >= 2; }))
        << "WebKit made fewer than two folders in " << flatpak;
    const std::string pid = std::to_string(program.Pid());
    const std::vector<std::string> others = {"webkit-1-1", "webkit-" + pid + "0-1", "webkit-" + pid,
                                             "1234567890"};
    for (const std::string& other : others) {
      fs::create_directory(flatpak / other);
      WriteFileBytes(flatpak / other / "bwrapinfo.json", "{}");
    }
    if (c.m_signal) {
      ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    } else {
      program.Signal("end");
    }
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(InstanceFoldersOf(flatpak, program.Pid()), std::vector<std::string>{});
    for (const std::string& other : others) {
      EXPECT_TRUE(fs::exists(flatpak / other / "bwrapinfo.json")) << other;
    }
  }
}

// The entries of this run's log that speak of the sandbox.
std::vector<std::string> SandboxLogEntries(const fs::path& programFolder) {
  std::vector<std::string> entries;
  std::error_code error;
  for (const auto& file : fs::directory_iterator(programFolder / "Log", error)) {
    std::istringstream lines(ReadFileBytes(file.path()));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("WebKit's sandbox") != std::string::npos) {
        entries.push_back(line);
      }
    }
  }
  return entries;
}

std::vector<std::string> OwnLines(const fs::path& standardError) {
  std::vector<std::string> own;
  std::istringstream lines(ReadFileBytes(standardError));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("kestrane: ")) {
      own.push_back(line);
    }
  }
  return own;
}

// What stands at /usr/bin/bwrap in a mount namespace of the run's own.
enum class StandIn { None, FailingProgram, NoProgram };

struct CFallbackCase {
  const char* m_name;
  StandIn m_standIn;
  std::vector<std::string> m_environment;
  const char* m_reason;  // in the line that says why
  bool m_refused;
};

TEST_F(WebSandbox, WhereItCannotStartItSaysSoOnceAndRunsWithoutItUnlessItIsRequired) {
  const CFallbackCase cases[] = {
      {"bubblewrap fails",
       StandIn::FailingProgram,
       {},
       "bubblewrap cannot make the sandbox here: bwrap: Creating new namespace failed",
       false},
      {"bubblewrap fails, the sandbox required",
       StandIn::FailingProgram,
       {"KESTRANE_REQUIRE_SANDBOX=1"},
       "bubblewrap cannot make the sandbox here: bwrap: Creating new namespace failed",
       true},
      {"bubblewrap missing", StandIn::NoProgram, {}, "/usr/bin/bwrap is missing", false},
      {"WebKit told to do without",
       StandIn::None,
       {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"},
       "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set",
       false},
      {"WebKit told to do without, the sandbox required",
       StandIn::None,
       {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1", "KESTRANE_REQUIRE_SANDBOX=1"},
       "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set",
       true},
  };
  for (const CFallbackCase& fallback : cases) {
    SCOPED_TRACE(fallback.m_name);
    if (fallback.m_standIn != StandIn::None && geteuid() != 0) {
      std::printf("skipped \"%s\": only root can mount over /usr/bin/bwrap\n", fallback.m_name);
      continue;
    }
    CKestraneProgram program;
    AddPages(program, m_home.Path());
    const fs::path standardError = program.Folder().parent_path() / "stderr.txt";
    program.RedirectStandardError(standardError);
    if (fallback.m_standIn != StandIn::None) {
      // As bubblewrap says it where the kernel allows no more user namespaces.
      const fs::path standIn = program.Folder().parent_path() / "bwrap";
      WriteFileBytes(standIn,
                     "#!/bin/sh\necho 'bwrap: Creating new namespace failed: nesting depth or "
                     "/proc/sys/user/max_*_namespaces exceeded (ENOSPC)' >&2\nexit 1\n");
      fs::permissions(standIn, fallback.m_standIn == StandIn::FailingProgram
                                   ? fs::perms::owner_all
                                   : fs::perms::owner_read | fs::perms::owner_write);
      program.StartThrough({"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                            "mount --bind \"$0\" /usr/bin/bwrap && exec \"$@\"", standIn.string()});
    }
    std::vector<std::string> environment = fallback.m_environment;
    environment.push_back("HOME=" + m_home.Path().string());
    program.Start(environment);

    if (fallback.m_refused) {
      EXPECT_EQ(program.WaitForExit(), 1);
      EXPECT_FALSE(fs::exists(program.Folder() / "result-secret")) << "a page ran";
    } else {
      ExpectTheBridgeWorks(program);
      const std::vector<pid_t> pages = WebProcessesBelow(program.Pid());
      EXPECT_GE(pages.size(), 2u);
      for (pid_t page : pages) {
        EXPECT_EQ(MountNamespace(page), MountNamespace(program.Pid()));
      }
    }
    const std::string said =
        std::string(fallback.m_refused ? "not started: KESTRANE_REQUIRE_SANDBOX=1 and "
                                         "WebKit's sandbox for the pages cannot start: "
                                       : "the pages run without WebKit's sandbox: ") +
        fallback.m_reason;
    const std::vector<std::string> lines = OwnLines(standardError);
    ASSERT_EQ(lines.size(), 1u) << ReadFileBytes(standardError);
    EXPECT_TRUE(lines[0].starts_with("kestrane: " + said)) << lines[0];
    const std::vector<std::string> entries = SandboxLogEntries(program.Folder());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find("\t" + said), std::string::npos) << entries[0];
  }
}

}  // namespace
