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
// coordinates; {"id": n, "read": selector} gives every matching element's text, value, class,
// data-status, whether it has the focus and whether all its text is selected; {"id": n,
// "size": true} the page's viewport; {"id": n, "layout": true} what is wrong with the layout as
// shown now (LayoutProblems). The answer is result-probe-<n>.
constexpr const char* kProbe = R"(<script>
// What a user would see wrong in the window as it is laid out now: two controls that overlap or
// touch, text over text or over a control, anything reaching past the window's right edge, and a
// word broken across lines (a line may break inside a run of characters only after "/", "\",
// "&", "-" or "—", as in paths, addresses and compound words). Only what is seen counts: text
// scrolled out of a list or cut off by an ellipsis is clipped to the box that clips it.
function LayoutProblems() {
  var problems = [];
  var width = document.documentElement.clientWidth;
  function Name(node) {
    var element = node.nodeType === 1 ? node : node.parentElement;
    return element.tagName.toLowerCase() + (element.id ? "#" + element.id : "") + " \"" +
           node.textContent.trim().slice(0, 40) + "\"";
  }
  function Seen(box, clipper) {
    var seen = {left: box.left, top: box.top, right: box.right, bottom: box.bottom};
    for (var a = clipper; a; a = a.parentElement) {
      var style = getComputedStyle(a);
      if (style.overflowX === "visible" && style.overflowY === "visible") continue;
      var clip = a.getBoundingClientRect();
      seen.left = Math.max(seen.left, clip.left);
      seen.top = Math.max(seen.top, clip.top);
      seen.right = Math.min(seen.right, clip.right);
      seen.bottom = Math.min(seen.bottom, clip.bottom);
    }
    return seen.right - seen.left > 0.5 && seen.bottom - seen.top > 0.5 ? seen : null;
  }
  // margin > 0: closer than that counts; margin < 0: they must overlap by more than that.
  function Meet(a, b, margin) {
    return a.left < b.right + margin && b.left < a.right + margin &&
           a.top < b.bottom + margin && b.top < a.bottom + margin;
  }
  var controls = [];
  [].forEach.call(document.querySelectorAll("button, input, textarea, select, .progress"),
                  function (element) {
    if (element.getClientRects().length === 0) return;
    var box = Seen(element.getBoundingClientRect(), element.parentElement);
    if (box) controls.push({element: element, box: box});
  });
  var texts = [];
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!/\S/.test(node.data) || node.parentElement.closest("textarea, script, style")) continue;
    var range = document.createRange();
    range.selectNodeContents(node);
    [].forEach.call(range.getClientRects(), function (rect) {
      var box = Seen(rect, node.parentElement);
      if (box) texts.push({node: node, box: box});
    });
    var piece = /[^\s\/\\&\-—]+[\/\\&\-—]?/g;
    for (var match = piece.exec(node.data); match; match = piece.exec(node.data)) {
      var word = document.createRange();
      word.setStart(node, match.index);
      word.setEnd(node, match.index + match[0].length);
      var lines = [].filter.call(word.getClientRects(), function (r) { return r.width > 0.5; });
      if (lines.some(function (r) { return Math.abs(r.top - lines[0].top) > lines[0].height / 2; })) {
        problems.push("word broken across lines: \"" + match[0] + "\" in " + Name(node));
      }
    }
  }
  controls.forEach(function (a, i) {
    if (a.box.right > width + 0.5) problems.push("past the right edge: " + Name(a.element));
    controls.slice(i + 1).forEach(function (b) {
      if (a.element.contains(b.element) || b.element.contains(a.element)) return;
      if (Meet(a.box, b.box, 1)) {
        problems.push("controls overlap or touch: " + Name(a.element) + ", " + Name(b.element));
      }
    });
  });
  texts.forEach(function (t, i) {
    if (t.box.right > width + 0.5) problems.push("text past the right edge: " + Name(t.node));
    controls.forEach(function (c) {
      if (!c.element.contains(t.node) && Meet(t.box, c.box, -1)) {
        problems.push("text over a control: " + Name(t.node) + ", " + Name(c.element));
      }
    });
    texts.slice(i + 1).forEach(function (u) {
      if (u.node !== t.node && Meet(t.box, u.box, -1)) {
        problems.push("texts overlap: " + Name(t.node) + ", " + Name(u.node));
      }
    });
  });
  return problems;
}

window.addEventListener("load", function () {
  var x = window.external, folder = x.fs_setRoot("");
  function Answer(request) {
    if (request.size) return {width: window.innerWidth, height: window.innerHeight};
    if (request.layout) return LayoutProblems();
    if (request.locate) {
      var element = document.querySelector(request.locate);
      if (!element) return {missing: true};
      element.scrollIntoView({block: "center"});
      var box = element.getBoundingClientRect();
      return {x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2)};
    }
    return [].map.call(document.querySelectorAll(request.read), function (e) {
      return {text: e.textContent, value: e.value === undefined ? null : e.value,
              cls: e.className, status: e.dataset.status || "",
              focused: e === document.activeElement,
              allSelected: e.value !== undefined && e.selectionStart === 0 &&
                           e.selectionEnd === e.value.length};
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
    m_program.RedirectStandardError(m_standardError.Path() / "kestrane.txt");
    // The chooser keeps its settings in memory, not in the user's.
    m_program.Start({"GSETTINGS_BACKEND=memory"});
    m_window = m_program.WindowId();
    ASSERT_FALSE(m_window.empty());
  }
  void TearDown() override {
    // A page that no longer answers cannot be quit from the page; the program is killed.
    if (!m_pageLost && m_program.Running()) {
      Click("#quit");
      EXPECT_EQ(m_program.WaitForExit(), 0);
    }
  }

  std::string X(const std::vector<std::string>& argv) { return m_program.Display().Run(argv); }

  nlohmann::json Ask(nlohmann::json request) {
    // Every later step would wait its whole time-out in vain.
    if (m_pageLost) {
      return {};
    }
    const int id = ++m_requests;
    request["id"] = id;
    // Put in place whole, so that the probe never reads half of it.
    const fs::path staged = m_program.Folder() / "probe-request.new";
    WriteFileBytes(staged, request.dump());
    fs::rename(staged, m_program.Folder() / "probe-request");
    std::string answer = m_program.Result("probe-" + std::to_string(id));
    if (answer.empty()) {
      m_pageLost = true;
      ADD_FAILURE() << "the page stopped answering (" << request.dump() << ")\n" << WhatIsSeen();
      return {};
    }
    return nlohmann::json::parse(answer);
  }
  // For a page that stopped answering: the windows shown, kestrane's standard error, and where
  // each of its processes waits (when gdb is there to tell).
  std::string WhatIsSeen() {
    std::string seen = "windows shown:";
    for (const std::string& title : ShownWindowTitles(m_program.Display())) {
      seen += " \"" + title + "\"";
    }
    seen += "\nkestrane " + std::string(m_program.Running() ? "runs" : "has ended") +
            "; its standard error:\n" + ReadFileBytes(m_standardError.Path() / "kestrane.txt");
    const std::string pid = std::to_string(m_program.Pid());
    seen += RunChild({"sh", "-c",
                      "command -v gdb >/dev/null || exit 0; "
                      "tree() { echo $1; for c in $(pgrep -P $1); do tree $c; done; }; "
                      "for p in $(tree $1); do [ $(cat /proc/$p/comm) = bwrap ] && continue; echo "
                      "\"== $(cat /proc/$p/comm) ($p)\"; "
                      "gdb -batch -p $p -ex 'thread apply all bt 12' 2>/dev/null "
                      "| grep '^#\\|^Thread'; done",
                      "sh", pid},
                     "")
                .m_output;
    return seen;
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
  // remaps keys for anything else, which a busy client may miss). The typing starts only once
  // the page shows the field focused and its text selected: on a busy page the first letters
  // typed right after Ctrl+A went missing.
  void Type(const std::string& selector, const std::string& text) {
    Click(selector);
    auto field = [&] {
      auto found = Read(selector);
      return found.empty() ? nlohmann::json::object() : found[0];
    };
    ASSERT_TRUE(WaitFor([&] { return field().value("focused", false); })) << selector;
    if (!field().value("value", std::string()).empty()) {
      X({"xdotool", "key", "ctrl+a"});
      ASSERT_TRUE(WaitFor([&] { return field().value("allSelected", false); })) << selector;
    }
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

  CTempFolder m_standardError;
  CKestraneProgram m_program{"Центр управления"};
  std::string m_window;
  int m_requests = 0;
  bool m_pageLost = false;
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

TEST_F(Tour, ANewFolderIsMadeInTheRootOrTheFailureSaysWhatIsInTheWay) {
  const std::string root = m_program.Folder().string() + "/";
  struct Case {
    std::string m_name, m_text, m_kind;
  };
  const Case kCases[] = {
      {"interface", "Не удалось создать папку «interface»: такое имя уже есть.", "status bad"},
      {"missing/child",
       "Не удалось создать папку «missing/child»: нет папки " + root +
           "missing/ — сначала создайте её.",
       "status bad"},
      {"fresh", "Папка «fresh» создана.", "status good"},
  };
  for (const Case& folder : kCases) {
    Type("#folder-name", folder.m_name);
    Click("#folder-create");
    ASSERT_TRUE(WaitForText("#folder-status", [&](auto& t) { return t == folder.m_text; }))
        << folder.m_name << " shows " << Text("#folder-status");
    EXPECT_EQ(Class("#folder-status"), folder.m_kind) << folder.m_name;
  }
  EXPECT_TRUE(fs::is_directory(m_program.Folder() / "fresh"));
  EXPECT_FALSE(fs::exists(m_program.Folder() / "missing"));
  bool listed = false;
  for (const auto& entry : Read("#entries .folder .name")) {
    listed = listed || entry["text"] == "fresh";
  }
  EXPECT_TRUE(listed);
}

TEST_F(Tour, UrlChecksAndFormPostsShowFailuresAsFailuresWithTheServersStatus) {
  CTestHttpServer server;
  OpenTab("network");
  // The status line as the check leaves it: its text and its kind (the class).
  struct Case {
    std::string m_url, m_text, m_kind;
  };
  const Case kChecks[] = {
      // Port 9 of this machine: nothing listens there.
      {"http://127.0.0.1:9/",
       "Нет ответа: адрес неверен, сервер недоступен или его сертификат не принят.", "status bad"},
      {server.Url("/status/404"), "Ошибка 404 Not Found — такой страницы на сервере нет.",
       "status bad"},
      {server.Url("/status/503"), "Ошибка 503 Service Unavailable — сервер временно недоступен.",
       "status bad"},
      {server.Url("/status/200"), "Адрес отвечает: 200 OK.", "status good"},
      // A reason phrase of the server's own tells no code.
      {server.Url("/status/299?reason=Fine"),
       "Сервер ответил «Fine»: по этому тексту код ответа не узнать.", "status warn"},
  };
  for (const Case& check : kChecks) {
    Type("#check-address", check.m_url);
    Click("#check-start");
    ASSERT_TRUE(WaitForText("#check-result", [&](auto& t) { return t == check.m_text; }))
        << check.m_url << " shows " << Text("#check-result");
    EXPECT_EQ(Class("#check-result"), check.m_kind) << check.m_url;
  }

  // A post that the server refuses says with what status (the page learns it from a check of
  // the same address).
  Type("#post-address", server.Url("/status/501"));
  Click("#post-start");
  ASSERT_TRUE(WaitForText("#post-status", [](auto& t) { return StartsWith(t, "Форма"); }))
      << Text("#post-status");
  EXPECT_EQ(
      Text("#post-status"),
      "Форма не принята. Ошибка 501 Not Implemented — сервер не умеет выполнять такой запрос.");
  EXPECT_EQ(Class("#post-status"), "status bad");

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

// The window at its default size and at its minimum (asked for less, the window manager keeps
// it there): on every tab, with failures and a table of tasks shown, LayoutProblems finds
// nothing. A failed, a finished and a waiting task are in the task folder, as after a run.
TEST_F(Tour, EveryTabFitsTheWindowAtItsDefaultAndItsMinimumSize) {
  const fs::path orders = m_program.Folder() / "orders";
  fs::create_directories(orders);
  auto task = [](const std::string& url, const std::string& name) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TASK guid=\"1\">\n  "
           "<TO><![CDATA[/tmp/]]></TO>\n"
           "  <FROM><![CDATA[" +
           url + "]]></FROM>\n  <NAME><![CDATA[" + name + "]]></NAME>\n</TASK>\n";
  };
  auto report = [](const std::string& status, const std::string& error, int loaded, int total) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n  <REPORT guid=\"1\" update=\"1\"> \n"
           "    <STATUS cname=\"" +
           status + "\"><![CDATA[" + error +
           "]]></STATUS>\n"
           "    <BYTES_LOADED>" +
           std::to_string(loaded) +
           "</BYTES_LOADED>\n"
           "    <BYTES_TOTAL>" +
           std::to_string(total) + "</BYTES_TOTAL>\n  </REPORT>\n";
  };
  WriteFileBytes(orders / "task-20240101000000-1.xml.rep", report("DONE", "", 2048, 2048));
  WriteFileBytes(
      orders / "task-20240101000000-2.xml",
      task("http://127.0.0.1:9/catalog-of-the-spring-season.zip", "Каталог весеннего сезона"));
  WriteFileBytes(orders / "task-20240101000000-2.xml.rep",
                 report("ERROR", "Ошибка соединения: 404 (Not Found)", 0, 100));
  WriteFileBytes(orders / "task-20240101000000-3.xml",
                 task("http://127.0.0.1:9/prices.xlsx", "Цены"));

  // A failure shown on the tabs that have one.
  Type("#folder-name", "missing/child");
  Click("#folder-create");
  ASSERT_TRUE(WaitFor([&] { return Class("#folder-status") == "status bad"; }));
  OpenTab("network");
  Type("#check-address", "http://127.0.0.1:9/");
  Click("#check-start");
  ASSERT_TRUE(WaitFor([&] { return Class("#check-result") == "status bad"; }));
  OpenTab("digest");
  Type("#digest-path", "/no-such-folder/no-such-file.iso");
  Click("#digest-start");
  ASSERT_TRUE(WaitFor([&] { return Class("#digest-status") == "status bad"; }));
  OpenTab("downloads");
  Click("#reports-refresh");
  ASSERT_TRUE(WaitFor([&] { return Read("#task-rows tr").size() == 3; }));

  struct Size {
    const char* m_name;
    int m_width, m_height;  // asked of the window manager for the client area
  };
  const Size kSizes[] = {{"default", 980, 637}, {"minimum", 1, 1}};
  for (const Size& size : kSizes) {
    X({"xdotool", "windowsize", m_window, std::to_string(size.m_width),
       std::to_string(size.m_height)});
    // The page's viewport follows the client area once the window manager has settled it.
    ASSERT_TRUE(WaitFor([&] {
      CWindowGeometry window = ReadWindowGeometry(m_program.Display(), m_window);
      nlohmann::json page = Ask({{"size", true}});
      bool settled = page.contains("width") && page["width"] == window.m_width &&
                     page["height"] == window.m_height;
      return settled &&
             (size.m_width == 1 ? window.OuterWidth() == 900 && window.OuterHeight() == 600
                                : window.m_width == size.m_width);
    })) << size.m_name;
    for (const char* tab :
         {"files", "downloads", "archive", "network", "digest", "order", "windows"}) {
      OpenTab(tab);
      nlohmann::json problems = Ask({{"layout", true}});
      ASSERT_TRUE(problems.is_array()) << problems.dump();
      EXPECT_TRUE(problems.empty()) << size.m_name << " size, tab " << tab << ":\n"
                                    << problems.dump(1);
    }
  }
}

TEST_F(Tour, AFailedDownloadSaysWhyStopsTheRunAndIsRemovedWithTheFinishedOnes) {
  CTestHttpServer server;
  OpenTab("downloads");
  // The row's state and what the page says of the run, from the failed task's report.
  struct Case {
    std::string m_url, m_reason;
  };
  const Case kCases[] = {
      {server.Url("/status/404"), "сервер ответил 404 Not Found — такой страницы на сервере нет"},
      // Port 9 of this machine: nothing listens there, and the report has no text.
      {"http://127.0.0.1:9/file.bin",
       "нет связи с сервером: он недоступен, адрес неверен или сертификат не принят"},
  };
  for (const Case& failing : kCases) {
    // A task that will finish, then the failing one, then one that waits behind it; files of
    // their own in each case, so that no download meets an earlier one's file.
    const std::string done = "done-" + std::to_string(&failing - kCases) + ".bin";
    server.AddFile(done, "a small file");
    for (const std::string& url :
         {server.Url("/files/" + done), failing.m_url, server.Url("/files/waits-" + done)}) {
      Type("#task-url", url);
      const std::size_t rows = Read("#task-rows tr[data-file]").size();
      Click("#task-add");
      ASSERT_TRUE(WaitFor([&] { return Read("#task-rows tr[data-file]").size() == rows + 1; }))
          << Text("#task-status");
    }
    Click("#downloader-start");
    ASSERT_TRUE(
        WaitForText("#task-status", [](auto& t) { return t.starts_with("Загрузка остановилась"); }))
        << failing.m_url << ": " << Text("#task-status") << " / " << Text("#task-rows");
    EXPECT_EQ(Class("#task-status"), "status bad");
    EXPECT_NE(Text("#task-status").find(failing.m_reason), std::string::npos)
        << Text("#task-status");
    auto rows = Read("#task-rows tr");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["status"], "DONE");
    EXPECT_EQ(rows[1]["status"], "ERROR");
    EXPECT_EQ(rows[2]["status"], "WAITING");
    EXPECT_EQ(Text("#task-rows tr[data-status=ERROR] .error-text"), failing.m_reason);

    // Removing the finished and the failed task leaves the waiting one alone.
    Click("#reports-clear");
    ASSERT_TRUE(WaitFor([&] { return Read("#task-rows tr[data-file]").size() == 1; }))
        << Text("#task-rows");
    EXPECT_EQ(Read("#task-rows tr")[0]["status"], "WAITING");
    EXPECT_EQ(Text("#reports-status"), "Убрано заданий: 2.");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_program.Folder() / "orders")) {
      left.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].ends_with(".xml")) << left[0];
    fs::remove(m_program.Folder() / "orders" / left[0]);
    Click("#reports-refresh");
    ASSERT_TRUE(WaitFor([&] { return Read("#task-rows tr[data-file]").empty(); }));
  }
}

}  // namespace
