// The default page's tour driven as a user drives it: the shipped interface/ files in a program
// folder of their own (with the downloader beside kestrane), real pointer clicks and keys on a
// display of the test's own under openbox, the choosers answered from the keyboard, a local HTTP
// server for the network. A small probe added to the page only says where an element is and
// what the page shows; it never acts on the page.
#include <gtest/gtest.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "tests/host/dialog_windows.h"
#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"
#include "tests/support/raw_zip.h"
#include "tests/support/test_http_server.h"

namespace {

namespace fs = std::filesystem;

// Answers the test's requests, one file each (probe-request, JSON): {"id": n, "locate":
// selector} gives the centre of the element, scrolled into view, in the window's client
// coordinates; {"id": n, "read": selector} gives every matching element's text, value, class
// and data-status. The answer is result-probe-<n>.
constexpr const char* kProbe = R"(<script>
window.addEventListener("load", function () {
  var x = window.external, folder = x.fs_setRoot("");
  function Answer(request) {
    if (request.locate) {
      var element = document.querySelector(request.locate);
      if (!element) return {missing: true};
      element.scrollIntoView({block: "center"});
      var box = element.getBoundingClientRect();
      return {x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2)};
    }
    return [].map.call(document.querySelectorAll(request.read), function (e) {
      return {text: e.textContent, value: e.value === undefined ? null : e.value,
              cls: e.className, status: e.dataset.status || ""};
    });
  }
  setInterval(function () {
    if (!x.fs_file_exist(folder + "probe-request")) return;
    var request = JSON.parse(x.fs_read("probe-request", folder));
    x.fs_del(folder + "probe-request");
    x.fs_write(folder + "result-probe-" + request.id, JSON.stringify(Answer(request)));
  }, 30);
});
</script>
)";

class Tour : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path shipped = ProgramPath("interface");
    for (const auto& entry : fs::directory_iterator(shipped)) {
      fs::copy_file(entry.path(), m_program.Folder() / "interface" / entry.path().filename());
    }
    std::string page = ReadFileBytes(shipped / "content.htm");
    page.insert(page.find("</body>"), kProbe);
    WriteFileBytes(m_program.Folder() / "interface" / "content.htm", page);
    fs::copy_file(ProgramPath("downloader"), m_program.Folder() / "downloader");
    // The chooser keeps its settings in memory, not in the user's.
    m_program.Start({"GSETTINGS_BACKEND=memory"});
    m_window = m_program.WindowId();
    ASSERT_FALSE(m_window.empty());
  }
  void TearDown() override {
    if (m_program.Running()) {
      Click("#quit");
      EXPECT_EQ(m_program.WaitForExit(), 0);
    }
  }

  std::string X(const std::vector<std::string>& argv) { return m_program.Display().Run(argv); }

  nlohmann::json Ask(nlohmann::json request) {
    const int id = ++m_requests;
    request["id"] = id;
    // Put in place whole, so that the probe never reads half of it.
    const fs::path staged = m_program.Folder() / "probe-request.new";
    WriteFileBytes(staged, request.dump());
    fs::rename(staged, m_program.Folder() / "probe-request");
    std::string answer = m_program.Result("probe-" + std::to_string(id));
    return answer.empty() ? nlohmann::json() : nlohmann::json::parse(answer);
  }
  std::vector<nlohmann::json> Read(const std::string& selector) {
    nlohmann::json found = Ask({{"read", selector}});
    return found.is_array() ? found.get<std::vector<nlohmann::json>>()
                            : std::vector<nlohmann::json>{};
  }
  std::string Text(const std::string& selector) {
    auto found = Read(selector);
    return found.empty() ? "(missing " + selector + ")" : found[0]["text"].get<std::string>();
  }
  std::string Value(const std::string& selector) {
    auto found = Read(selector);
    return found.empty() || found[0]["value"].is_null() ? "(no value at " + selector + ")"
                                                        : found[0]["value"].get<std::string>();
  }
  std::string Class(const std::string& selector) {
    auto found = Read(selector);
    return found.empty() ? "" : found[0]["cls"].get<std::string>();
  }
  // Waits until the page shows `wanted` there.
  bool WaitForText(const std::string& selector, const std::function<bool(const std::string&)>& ok,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    return WaitFor([&] { return ok(Text(selector)); }, timeout);
  }

  // A click of the pointer in the middle of the element.
  void Click(const std::string& selector) {
    nlohmann::json at = Ask({{"locate", selector}});
    ASSERT_TRUE(at.contains("x")) << selector << ": " << at.dump();
    X({"xdotool", "mousemove", "--window", m_window, std::to_string(at["x"].get<int>()),
       std::to_string(at["y"].get<int>()), "click", "1"});
  }
  // Clicks into the field, selects what it holds and types `text` over it (ASCII: xdotool
  // remaps keys for anything else, which a busy client may miss).
  void Type(const std::string& selector, const std::string& text) {
    Click(selector);
    X({"xdotool", "key", "ctrl+a"});
    X({"xdotool", "type", "--delay", "5", text});
    ASSERT_TRUE(WaitFor([&] { return Value(selector) == text; }))
        << selector << " holds " << Value(selector);
  }
  // Answers the open chooser with a path (see EnterPathInChooser).
  void AnswerChooser(const std::string& title, const fs::path& path) {
    ASSERT_FALSE(WaitForActiveWindowNamed(m_program.Display(), title).empty()) << title;
    ASSERT_TRUE(EnterPathInChooser(m_program.Display(), path));
    // Keys typed before the main window has the focus back would go nowhere.
    ASSERT_FALSE(WaitForActiveWindowNamed(m_program.Display(), "Центр управления").empty());
  }
  void OpenTab(const std::string& name) {
    Click("#tabs [data-tab=\"" + name + "\"]");
    ASSERT_TRUE(WaitFor([&] {
      auto pages = Read(".tab-page[data-page=\"" + name + "\"]:not([hidden])");
      return !pages.empty();
    })) << name;
  }

  CKestraneProgram m_program{"Центр управления"};
  std::string m_window;
  int m_requests = 0;
};

bool StartsWith(const std::string& text, const std::string& start) {
  return text.starts_with(start);
}

TEST_F(Tour, AnOrderNumberIsBuiltForADateAndForTodayAndDecoded) {
  OpenTab("order");
  // The worked example for a date from 2020 on: a negative number.
  Type("#order-serial", "1000");
  Type("#order-letters", "ABC");
  Type("#order-high", "2");
  Type("#order-low", "3");
  Type("#order-date", "01.02.2024");
  Click("#order-dated");
  ASSERT_TRUE(WaitForText("#order-number", [](auto& t) { return t != "—"; }));
  EXPECT_EQ(Text("#order-number"), "-4463556476790635544");
  EXPECT_EQ(Value("#decode-number"), "-4463556476790635544");
  Click("#decode-start");
  ASSERT_TRUE(WaitForText("#decode-result", [](auto& t) { return t != "—"; }));
  EXPECT_EQ(Text("#decode-result"), "20240201-ABC67-600-001000");

  // Today's number decodes with today's date, the letters, the subcode 67 and the serial.
  Click("#order-today");
  ASSERT_TRUE(WaitForText("#order-status", [](auto& t) { return t == "Номер на сегодня."; }));
  Click("#decode-start");
  std::time_t now = std::time(nullptr);
  char today[16];
  std::strftime(today, sizeof today, "%Y%m%d", std::localtime(&now));
  ASSERT_TRUE(WaitForText("#decode-result", [](auto& t) { return !t.starts_with("2024"); }));
  EXPECT_EQ(Text("#decode-result").substr(8),
            "-ABC67-" + Text("#decode-result").substr(15, 1) + "00-001000");
  EXPECT_EQ(Text("#decode-result").substr(0, 8), today);

  // Letters shorter than two are a wrong call: the page says so and keeps going.
  Type("#order-letters", "A");
  Click("#order-today");
  ASSERT_TRUE(WaitForText("#order-status",
                          [](auto& t) { return t.find("E_INVALIDARG") != std::string::npos; }));
  EXPECT_EQ(Class("#order-status"), "status bad");
}

TEST_F(Tour, AFailedUrlCheckShowsAsAFailureAndAFormPostShowsTheAnswer) {
  CTestHttpServer server;
  OpenTab("network");
  // Port 9 of this machine: nothing listens there.
  Type("#check-address", "http://127.0.0.1:9/");
  Click("#check-start");
  ASSERT_TRUE(WaitForText("#check-result", [](auto& t) { return StartsWith(t, "Нет ответа"); }));
  EXPECT_EQ(Class("#check-result"), "status bad");

  Type("#check-address", server.Url("/status/404"));
  Click("#check-start");
  ASSERT_TRUE(WaitForText("#check-result", [](auto& t) { return StartsWith(t, "Сервер"); }));
  EXPECT_EQ(Text("#check-result"), "Сервер ответил: Not Found");
  EXPECT_EQ(Class("#check-result"), "status good");

  Type("#post-address", server.Url("/status/200?body=accepted"));
  Type("#post-fields", "order=17&note=two%20words");
  Click("#post-start");
  ASSERT_TRUE(WaitForText("#post-answer", [](auto& t) { return !t.empty(); }));
  EXPECT_EQ(Text("#post-answer"), "accepted");
  EXPECT_EQ(Class("#post-status"), "status good");
  const auto requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back()["method"], "POST");
  // Both fields, the value as the page wrote it.
  const std::string body = RequestBody(requests.back());
  EXPECT_NE(body.find("order=17"), std::string::npos) << body;
  EXPECT_NE(body.find("note=two%20words"), std::string::npos) << body;
}

TEST_F(Tour, AnArchiveEntryIsChosenReadEditedWrittenAndReadBack) {
  const fs::path archive = m_program.Folder() / fs::u8path("Архивы") / "orders.zip";
  fs::create_directories(archive.parent_path());
  CRawZip zip;
  zip.m_entries = {StoredZipEntry("readme.txt", "first line"),
                   StoredZipEntry("other.txt", "other")};
  WriteFileBytes(archive, BuildRawZip(zip));
  OpenTab("archive");
  Click("#archive-pick");
  AnswerChooser("Открытие", archive);
  ASSERT_TRUE(WaitFor([&] { return Value("#archive-path") == archive.string(); }));
  Type("#archive-entry", "readme.txt");
  Click("#archive-read");
  ASSERT_TRUE(WaitFor([&] { return Value("#archive-text") == "first line"; }));
  EXPECT_EQ(Class("#archive-status"), "status good");

  // The user adds to the text and writes it back.
  Click("#archive-text");
  X({"xdotool", "key", "ctrl+End"});
  X({"xdotool", "type", "--delay", "5", " and more"});
  ASSERT_TRUE(WaitFor([&] { return Value("#archive-text") == "first line and more"; }));
  Click("#archive-write");
  ASSERT_TRUE(
      WaitForText("#archive-status", [](auto& t) { return t == "Запись сохранена в архиве."; }));

  // Read back by an independent tool, and through the page after clearing its text.
  EXPECT_EQ(X({"unzip", "-p", archive.string(), "readme.txt"}), "first line and more");
  EXPECT_EQ(X({"unzip", "-p", archive.string(), "other.txt"}), "other");
  Type("#archive-text", "x");
  Click("#archive-read");
  ASSERT_TRUE(WaitFor([&] { return Value("#archive-text") == "first line and more"; }));
}

TEST_F(Tour, TheModalFormsAnswerIsReadByTheOpenerAndTheModelessWindowLeavesThePageFree) {
  OpenTab("windows");
  Click("#modal-open");
  // The form has the focus in its first field; Enter sends it.
  ASSERT_FALSE(WaitForActiveWindowNamed(m_program.Display(), "Форма заказа").empty());
  X({"xdotool", "type", "--delay", "5", "Ivanov"});
  X({"xdotool", "key", "Tab", "ctrl+a"});
  X({"xdotool", "type", "--delay", "5", "3"});
  X({"xdotool", "key", "Tab"});
  X({"xdotool", "type", "--delay", "5", "urgent"});
  X({"xdotool", "key", "shift+Tab", "shift+Tab", "Return"});
  ASSERT_TRUE(
      WaitForText("#modal-result", [](auto& t) { return t.find("Ivanov") != std::string::npos; }));
  EXPECT_EQ(Text("#modal-result"), "Заказчик: IvanovКоличество: 3Комментарий: urgent");
  EXPECT_FALSE(fs::exists(m_program.Folder() / "form-answer.txt"));
  EXPECT_EQ(WaitForShownKestraneWindows(m_program.Display(), 1).size(), 1u);

  // Opened again and closed with Escape: no answer.
  Click("#modal-open");
  ASSERT_FALSE(WaitForActiveWindowNamed(m_program.Display(), "Форма заказа").empty());
  X({"xdotool", "key", "Escape"});
  ASSERT_TRUE(
      WaitForText("#modal-result", [](auto& t) { return t == "Форма закрыта без ответа."; }));

  // The modeless window opens with its own caption and the call returns at once.
  Click("#modeless-open");
  ASSERT_TRUE(WaitForText("#modeless-status", [](auto& t) { return !t.empty(); }));
  EXPECT_EQ(Class("#modeless-status"), "status good");
  auto windows = WaitForShownKestraneWindows(m_program.Display(), 2);
  ASSERT_EQ(windows.size(), 2u);
  bool captioned = false;
  for (const auto& id : windows) {
    captioned =
        captioned || WindowProperty(m_program.Display(), id, "_NET_WM_NAME").find("Параметры") !=
                         std::string::npos;
  }
  EXPECT_TRUE(captioned);
}

TEST_F(Tour, ADownloadStartedFromThePageEndsDoneWithTheFileInTheRoot) {
  CTestHttpServer server;
  std::string data(300 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>(i * 7 % 251);
  }
  server.AddFile("data.bin", data);
  OpenTab("downloads");
  // The target is the root (the program folder), chosen in the folder chooser.
  Click("#task-pick");
  AnswerChooser("Обзор папок", m_program.Folder());
  ASSERT_TRUE(WaitFor([&] { return Value("#task-target") == m_program.Folder().string() + "/"; }));
  Type("#task-url", server.Url("/files/data.bin"));
  Type("#task-name", "Data file");
  Click("#task-add");
  ASSERT_TRUE(WaitFor([&] {
    auto rows = Read("#task-rows tr");
    return rows.size() == 1 && rows[0]["status"] == "WAITING";
  }));
  EXPECT_EQ(Class("#task-status"), "status good");

  Click("#downloader-start");
  ASSERT_TRUE(WaitFor(
      [&] {
        auto rows = Read("#task-rows tr");
        return rows.size() == 1 && rows[0]["status"] == "DONE";
      },
      std::chrono::seconds(60)))
      << Text("#task-rows") << " / " << Text("#task-status");
  const std::string row = Text("#task-rows tr");
  EXPECT_NE(row.find("Data file"), std::string::npos) << row;
  EXPECT_NE(row.find("готово"), std::string::npos) << row;
  // 300 KiB and 17 bytes: the report counts whole KiB.
  EXPECT_NE(row.find("300 из 300 КиБ"), std::string::npos) << row;
  EXPECT_EQ(ReadFileBytes(m_program.Folder() / "data.bin"), data);
  // The run is over once nothing waits or loads; then the root's listing shows the file.
  ASSERT_TRUE(WaitForText("#task-status", [](auto& t) { return t == "Загрузка закончена."; }));
  bool listed = false;
  for (const auto& entry : Read("#entries .file .name")) {
    listed = listed || entry["text"] == "data.bin";
  }
  EXPECT_TRUE(listed);
  auto fresh = Read("#target-files .fresh .name");
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0]["text"], "data.bin");
}

}  // namespace
