// The shipped default page as users see it: the build's interface/ files in a program folder of
// their own, shown by the real kestrane. A probe script added after the page's own reads what the
// page put on screen and works it as a user would (clicks), then reports through the bridge.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/host/kestrane_program.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Runs after the page's own onload handler (registered earlier, in the head). report() writes
// result-<name> into the program folder, as the tests' page harness does. watch(id) keeps every
// text an element shows between the page's tasks, in order; what the copy's progress callbacks
// show while fs_copy is still pending is added after each of them.
constexpr const char* kProbe = R"(<script>
window.addEventListener("load", function () {
  var x = window.external, folder = x.fs_setRoot("");
  function report(name, value) { x.fs_write(folder + "result-" + name, JSON.stringify(value)); }
  function text(id) { return document.getElementById(id).textContent; }
  function note(shown, id) {
    if (shown[shown.length - 1] !== text(id)) shown.push(text(id));
  }
  function watch(id) {
    var shown = [];
    new MutationObserver(function () { note(shown, id); }).observe(
        document.getElementById(id), {childList: true, characterData: true, subtree: true});
    return shown;
  }
  function texts(selector) {
    return [].map.call(document.querySelectorAll(selector), function (e) { return e.textContent; });
  }
  function errors() {
    return [].map.call(document.querySelectorAll(".error"), function (e) {
      return e.parentNode.id + ": " + e.textContent;
    });
  }
  report("start", {
    state: text("bridge-state"), appDir: text("app-dir"), root: text("root-dir"),
    arguments: texts("#cmd-line .arg"),
    folders: texts("#entries .folder .name"), files: texts("#entries .file .name"),
    log: texts("#log-lines td:last-child"), errors: errors()
  });

  // A user picks data.bin in the listing and presses the copy button. The status is watched
  // from the press on: a bridge call of the pick may already deliver the pick's own status.
  [].find.call(document.querySelectorAll("#entries .file"), function (e) {
    return e.textContent === "data.bin";
  }).click();
  var copyStatus = watch("copy-status"), pageProgress = window.progress_onprogress;
  window.progress_onprogress = function (total, copied) {
    pageProgress(total, copied);
    note(copyStatus, "copy-status");
  };
  var target = document.getElementById("copy-target").value;
  document.getElementById("copy-start").click();
  // progress_onend comes once the page is idle after fs_copy.
  var timer = setInterval(function () {
    var bar = document.getElementById("copy-bar");
    if (!/done|failed/.test(bar.className)) return;
    clearInterval(timer);
    report("copy", {
      target: target, bar: bar.className, statuses: copyStatus,
      events: texts("#copy-events li"), files: texts("#entries .file .name"),
      log: texts("#log-lines td:last-child"), errors: errors()
    });
    digest();
  }, 20);

  // Then the MD5 of the same file: the old result must not stand while the new one is computed.
  function digest() {
    document.getElementById("digest-result").textContent = "старый результат";
    document.getElementById("digest-path").value = folder + "data.bin";
    var results = watch("digest-result"), statuses = watch("digest-status");
    document.getElementById("digest-start").click();
    var timer = setInterval(function () {
      if (!/good|bad/.test(document.getElementById("digest-status").className)) return;
      clearInterval(timer);
      report("digest", {results: results, statuses: statuses});
      x.app_terminate();
    }, 20);
  }
});
</script>
)";

std::vector<std::string> Strings(const nlohmann::json& value) {
  return value.get<std::vector<std::string>>();
}

bool Contains(const std::vector<std::string>& values, const std::string& wanted) {
  return std::find(values.begin(), values.end(), wanted) != values.end();
}

TEST(DefaultPage, ShowsTheProgramFolderItsListingAndLogAndCopiesAndDigestsWithProgress) {
  // A Cyrillic folder name with a space, as a user's installation may have.
  CKestraneProgram program("Центр управления");
  const fs::path interface = program.Folder() / "interface";
  for (const char* file : {"content.css", "content.js"}) {
    fs::copy_file(fs::path(ProgramPath("interface")) / file, interface / file);
  }
  std::string page = ReadFileBytes(fs::path(ProgramPath("interface")) / "content.htm");
  ASSERT_NE(page.find("</body>"), std::string::npos);
  page.insert(page.find("</body>"), kProbe);
  WriteFileBytes(interface / "content.htm", page);
  // More than one copy chunk, so the page sees progress between start and end.
  WriteFileBytes(program.Folder() / "data.bin", std::string(5'000'000, 'k'));
  // A quoted argument with spaces and one of white space only (shown as an empty one).
  program.Start({}, {"пример", "два слова", "  "});

  const std::string folder = program.Folder().string() + "/";
  nlohmann::json start = nlohmann::json::parse(program.Result("start"));
  EXPECT_EQ(start["state"], "window.external подключён");
  EXPECT_EQ(start["appDir"], folder);
  EXPECT_EQ(start["root"], folder);
  // Folders first, each list in the listing's order; the page's own Log folder is there.
  EXPECT_EQ(Strings(start["folders"]),
            (std::vector<std::string>{"Log", "interface", "kestrane-webext"}));
  EXPECT_EQ(Strings(start["files"]), (std::vector<std::string>{"data.bin", "kestrane"}));
  EXPECT_EQ(Strings(start["arguments"]), (std::vector<std::string>{"пример", "два слова", "«»"}));
  EXPECT_EQ(Strings(start["log"]), std::vector<std::string>{"Страница открыта"});
  EXPECT_EQ(Strings(start["errors"]), std::vector<std::string>{});

  nlohmann::json copy = nlohmann::json::parse(program.Result("copy"));
  EXPECT_EQ(copy["target"], folder + "data (копия).bin");
  EXPECT_EQ(copy["bar"], "bar done");
  // The status says the copy is running from the click on, with what it has copied so far.
  const auto statuses = Strings(copy["statuses"]);
  ASSERT_GE(statuses.size(), 3u);
  EXPECT_EQ(statuses.front(), "Копирование идёт…");
  EXPECT_EQ(statuses[statuses.size() - 2], "Копирование идёт: 4,8 МиБ из 4,8 МиБ…");
  for (std::size_t i = 0; i + 1 < statuses.size(); ++i) {
    EXPECT_TRUE(statuses[i].starts_with("Копирование идёт")) << statuses[i];
  }
  EXPECT_EQ(statuses.back(), "Скопировано.");
  const auto events = Strings(copy["events"]);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "progress_onstart(0, 0)");
  EXPECT_EQ(events[1], "progress_onprogress: 0 байт из 4,8 МиБ");
  EXPECT_EQ(events[events.size() - 2], "progress_onprogress: 4,8 МиБ из 4,8 МиБ");
  EXPECT_EQ(events.back(), "progress_onend(0, 0)");
  EXPECT_TRUE(Contains(Strings(copy["files"]), "data (копия).bin"));
  EXPECT_TRUE(Contains(Strings(copy["log"]),
                       "Скопирован файл " + folder + "data.bin -> " + folder + "data (копия).bin"));
  EXPECT_EQ(Strings(copy["errors"]), std::vector<std::string>{});
  EXPECT_EQ(ReadFileBytes(program.Folder() / "data (копия).bin").size(), 5'000'000u);

  nlohmann::json digest = nlohmann::json::parse(program.Result("digest"));
  const std::string md5 =
      RunChild({"/usr/bin/md5sum", (program.Folder() / "data.bin").string()}, "")
          .m_output.substr(0, 32);
  EXPECT_EQ(Strings(digest["results"]), (std::vector<std::string>{"идёт…", md5}));
  EXPECT_EQ(Strings(digest["statuses"]),
            (std::vector<std::string>{"Подсчёт идёт…", "MD5 файла посчитан."}));
  EXPECT_EQ(program.WaitForExit(), 0);
}

}  // namespace
