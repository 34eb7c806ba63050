#include "tests/host/kestrane_program.h"

#include <algorithm>
#include <cstdlib>

#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {

// How long a step of the program may take: under the sanitizers (whose options the run sets)
// kestrane is several times slower, and the suite runs two programs at once.
std::chrono::seconds Patience() {
  return std::getenv("ASAN_OPTIONS") != nullptr ? std::chrono::seconds(120)
                                                : std::chrono::seconds(30);
}

}  // namespace

const char* const kPageHarness = R"(<script>
var root = window.external ? window.external.fs_setRoot("") : "";
function report(name, value) {
  window.external.fs_write(root + "result-" + name, String(value));
}
function waitFor(name, then) {
  var timer = setInterval(function () {
    if (window.external.fs_file_exist(root + "signal-" + name)) {
      clearInterval(timer);
      then();
    }
  }, 20);
}
function attempt(f) {
  try { return f(); } catch (e) { return "throws " + e.name; }
}
</script>
)";

CKestraneProgram::CKestraneProgram(const std::string& folderName)
    : m_folder(m_temp.Path() / fs::u8path(folderName)) {
  fs::create_directories(m_folder / "interface");
  fs::copy_file(ProgramPath("kestrane"), m_folder / "kestrane");
  fs::copy(fs::path(ProgramPath("kestrane-webext")), m_folder / "kestrane-webext",
           fs::copy_options::recursive);
}

void CKestraneProgram::AddPage(const std::string& name, const std::string& body) {
  WriteFileBytes(m_folder / "interface" / name,
                 std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\">") + kPageHarness +
                     "</head><body>" + body + "</body></html>");
}

void CKestraneProgram::Start(const std::vector<std::string>& environment,
                             const std::vector<std::string>& arguments) {
  CChildOptions options;
  options.m_environment = environment;
  options.m_environment.push_back(m_display.Environment());
  options.m_environment.push_back("XDG_RUNTIME_DIR=" + m_runtime.Path().string());
  // Under the sanitizers kestrane's leaks are reported with whole stacks, so that the
  // suppressions for the toolkit's own (tests/sanitizers/lsan.supp) match only allocations made
  // inside those libraries.
  if (const char* leakOptions = std::getenv("LSAN_OPTIONS")) {
    options.m_environment.push_back(std::string("LSAN_OPTIONS=") + leakOptions +
                                    ":fast_unwind_on_malloc=0");
  }
  std::vector<std::string> argv = m_launcher;
  argv.push_back((m_folder / "kestrane").string());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  if (!m_standardError.empty()) {
    // The shell replaces itself with kestrane, which keeps its process id.
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$@\" 2>\"$KESTRANE_TEST_STDERR\"", "sh"});
    options.m_environment.push_back("KESTRANE_TEST_STDERR=" + m_standardError.string());
  }
  m_child = std::make_unique<CRunningChild>(argv, m_temp.Path().string(), options);
}

std::string CKestraneProgram::Result(const std::string& name) {
  // fs_write puts a file in place whole (by a rename), so it is complete once it exists. A
  // start on a busy machine may take seconds.
  const fs::path path = m_folder / ("result-" + name);
  WaitFor([&] { return fs::exists(path); }, Patience());
  return ReadFileBytes(path);
}

void CKestraneProgram::Signal(const std::string& name) {
  WriteFileBytes(m_folder / ("signal-" + name), "");
}

std::optional<int> CKestraneProgram::WaitForExit(std::chrono::milliseconds timeout) {
  return m_child ? m_child->WaitFor(std::max<std::chrono::milliseconds>(timeout, Patience()))
                 : std::nullopt;
}

std::string CKestraneProgram::WindowId() {
  std::string id;
  WaitFor(
      [&] {
        std::string found = m_display.Run(
            {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_child->Pid())});
        id = found.substr(0, found.find('\n'));
        return !id.empty();
      },
      Patience());
  return id;
}

fs::path CKestraneProgram::SocketPath() const {
  for (const auto& entry : fs::directory_iterator(m_runtime.Path())) {
    if (entry.path().filename().string().starts_with("kestrane-")) {
      return entry.path() / "bridge.socket";
    }
  }
  return {};
}
