/*
 * Checks the way from the command line to a parsed task: the arguments give a task folder and a
 * first file, the folder gives the next task file, and its text is read and cut into guid, URL,
 * target path and name. The parser looks for literal markers and does not treat the text as real
 * XML. Expected values are written in UTF-8, while the results are in the program's code page, so
 * they are converted back before comparing.
 */
#include "downloader/task_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "downloader/command_line.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "tests/downloader/task_files.h"
#include "tests/support/temp_folder.h"

namespace {

// The exact bytes a task file has to begin with; cases that build their text by hand start from
// it.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

struct ParsedCase {
  const char* m_what;
  std::string m_text;                               // UTF-8
  std::string m_guid, m_url, m_targetPath, m_name;  // UTF-8
};

TEST(ParseTaskFile, CutsTheValuesAtTheirLiteralMarkers) {
  const std::string body = "<TASK guid=\"g-1\">";
  const ParsedCase kCases[] = {
      {"plain", TaskXml("g-1", "/data", "http://h/a/file.zip", "Имя"), "g-1", "http://h/a/file.zip",
       "/data|file.zip", "Имя"},
      {"folder with its own separator", TaskXml("", "/data/", "http://h/file.zip", "n"), "",
       "http://h/file.zip", "/data/file.zip", "n"},
      {"backslash counts as a separator", TaskXml("g", "C:\\Data\\", "http://h/f", "n"), "g",
       "http://h/f", "C:\\Data\\f", "n"},
      {"empty folder gives the root", TaskXml("g", "", "http://h/f.bin", "n"), "g",
       "http://h/f.bin", "|f.bin", "n"},
      {"query stays in the name", TaskXml("g", "/d", "http://h/get?id=5", "n"), "g",
       "http://h/get?id=5", "/d|get?id=5", "n"},
      {"URL without a slash is the name", TaskXml("g", "/d", "file", "n"), "g", "file", "/d|file",
       "n"},
      {"URL ending in a slash gives an empty name", TaskXml("g", "/d", "http://h/", "n"), "g",
       "http://h/", "/d|", "n"},
      {"value keeps what follows its last [", TaskXml("g", "/a[1]/b", "http://h/f", "x[y"), "g",
       "http://h/f", "1]/b|f", "y"},
      {"values are not trimmed", TaskXml("g", "/d", "http://h/f", " n\n"), "g", "http://h/f",
       "/d|f", " n\n"},
      {"no decoding of entities", TaskXml("a&amp;<b", "/d", "http://h/f?a=1&amp;b=2", "&lt;"),
       "a&amp;<b", "http://h/f?a=1&amp;b=2", "/d|f?a=1&amp;b=2", "&lt;"},
      {"elements in any order",
       std::string(kDeclaration) + body + "<NAME><![CDATA[n]]></NAME><FROM><![CDATA[http://h/f]]>" +
           "</FROM><TO><![CDATA[/d]]></TO>",
       "g-1", "http://h/f", "/d|f", "n"},
      {"missing end markers give empty values",
       std::string(kDeclaration) + "<TASK guid=\"g<TO><![CDATA[/d<FROM><![CDATA[u<NAME><![CDATA[n",
       "", "", "|", ""},
      {"only the first occurrence counts",
       TaskXml("g", "/one", "http://h/f", "n") + "<TO><![CDATA[/two]]></TO>", "g", "http://h/f",
       "/one|f", "n"},
      {"text ends at the first zero byte",
       TaskXml("g", "/d", "http://h/f", "n") + std::string(1, '\0') + "<TO><![CDATA[x]]></TO>", "g",
       "http://h/f", "/d|f", "n"},
  };
  // "|" in an expected target path: the separator that the system appends to the folder.
  const std::string separator = platform::WithTrailingSeparator("");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    DownloadTask task;
    ASSERT_EQ(ParseTaskFile(c.m_text, task), 0);
    std::string targetPath = c.m_targetPath;
    // A case without a bar has a folder that brings its own separator, and is compared as written.
    if (auto bar = targetPath.find('|'); bar != std::string::npos) {
      targetPath.replace(bar, 1, separator);
    }
    EXPECT_EQ(platform::AnsiToUtf8(task.m_guid), c.m_guid);
    EXPECT_EQ(platform::AnsiToUtf8(task.m_url), c.m_url);
    EXPECT_EQ(platform::AnsiToUtf8(task.m_targetPath), targetPath);
    EXPECT_EQ(platform::AnsiToUtf8(task.m_name), c.m_name);
  }
}

// A refused text returns -1 and leaves the task as it was. The declaration must match byte for
// byte at the very start, and the guid, TO, FROM and NAME markers must all be present.
TEST(ParseTaskFile, RejectsWhatIsNoTaskFileAndKeepsThePreviousTask) {
  const std::string good = TaskXml("g", "/d", "http://h/f", "n");
  // Everything after the declaration, so the cases that use it differ from the good text in their
  // declaration alone.
  const std::string tail = good.substr(std::string(kDeclaration).size());
  struct Case {
    const char* m_what;
    std::string m_text;
  };
  // In the two windows-1251 cases NAME stands first on purpose: the conversion stops inside it,
  // which drops the TO and FROM that follow, and the missing markers get the file refused.
  const Case kCases[] = {
      {"empty", ""},
      {"byte-order mark", "\xEF\xBB\xBF" + good},
      {"white space first", " " + good},
      {"single quotes", "<?xml version='1.0' encoding='UTF-8'?>" + tail},
      {"encoding in lower case", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + tail},
      {"extra attribute", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + tail},
      {"windows-1251 text cuts it before FROM",
       std::string(kDeclaration) + "<TASK guid=\"g\"><NAME><![CDATA[\xC8\xEC\xFF]]></NAME>" +
           "<TO><![CDATA[/d]]></TO><FROM><![CDATA[http://h/f]]></FROM>"},
      {"a character windows-1251 lacks cuts it before FROM",
       std::string(kDeclaration) + "<TASK guid=\"g\"><NAME><![CDATA[文]]></NAME>" +
           "<TO><![CDATA[/d]]></TO><FROM><![CDATA[http://h/f]]></FROM>"},
      {"no guid", std::string(kDeclaration) + "<TASK><TO><![CDATA[/d]]></TO>" +
                      "<FROM><![CDATA[http://h/f]]></FROM><NAME><![CDATA[n]]></NAME>"},
      {"no TO", std::string(kDeclaration) + "<TASK guid=\"g\">" +
                    "<FROM><![CDATA[http://h/f]]></FROM><NAME><![CDATA[n]]></NAME>"},
      {"no FROM", std::string(kDeclaration) + "<TASK guid=\"g\"><TO><![CDATA[/d]]></TO>" +
                      "<NAME><![CDATA[n]]></NAME>"},
      {"no NAME", std::string(kDeclaration) + "<TASK guid=\"g\"><TO><![CDATA[/d]]></TO>" +
                      "<FROM><![CDATA[http://h/f]]></FROM>"},
      {"marker spelt in other case", std::string(kDeclaration) + "<TASK guid=\"g\">" +
                                         "<to><![CDATA[/d]]></to><FROM><![CDATA[http://h/f]]>" +
                                         "</FROM><NAME><![CDATA[n]]></NAME>"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.m_what);
    // Filled beforehand to show a partial write: the case without NAME has a readable guid, TO and
    // FROM, yet none of them may reach the task.
    DownloadTask task{"old-guid", "old-url", "old-target", "old-name"};
    EXPECT_EQ(ParseTaskFile(c.m_text, task), -1);
    EXPECT_EQ(task.m_guid, "old-guid");
    EXPECT_EQ(task.m_url, "old-url");
    EXPECT_EQ(task.m_targetPath, "old-target");
    EXPECT_EQ(task.m_name, "old-name");
  }
}

// Three outcomes are told apart: a path, an empty string when there is nothing to do, and an
// error. The "?" passed to value_or stands for an error, so it cannot be mistaken for the empty
// string.
TEST(FindNextTaskFile, TakesTheFirstXmlEntryByNameOnlyWhenItIsAFile) {
  CTempFolder folder;
  EXPECT_EQ(FindNextTaskFile(folder.Slashed()).value_or("?"), "") << "nothing to do";
  folder.Write("b.xml", "x");
  folder.Write("c.XML", "x");
  folder.Write("a.txt", "x");
  folder.Write("a.xml.rep", "x");
  // a.txt and a.xml.rep come earlier by name but do not end in .xml, so b.xml is the first that
  // counts.
  EXPECT_EQ(FindNextTaskFile(folder.Slashed()).value_or("?"), folder.Slashed() + "b.xml");
  std::filesystem::remove(folder.Path() / "b.xml");
  // The extension matches in either case.
  EXPECT_EQ(FindNextTaskFile(folder.Slashed()).value_or("?"), folder.Slashed() + "c.XML");
  // A folder first in order has no archive attribute: the run ends although a file follows.
  std::filesystem::create_directory(folder.Path() / "a.xml");
  EXPECT_EQ(FindNextTaskFile(folder.Slashed()).value_or("?"), "");
  // A missing folder is an error, unlike an empty one.
  EXPECT_EQ(FindNextTaskFile(folder.Slashed() + "missing/").error(),
            platform::CError::System(ENOENT));
}

TEST(ReadTaskFile, ReadsUpToTheFirstZeroByteAndFailsOnlyWhenUnreadable) {
  CTempFolder folder;
  // The length is given because a plain literal would end at the zero byte, and "def" would never
  // reach the file.
  folder.Write("a.xml", std::string("abc\0def", 7));
  folder.Write("empty.xml", "");
  EXPECT_EQ(ReadTaskFile(folder.Slashed() + "a.xml").value_or("?"), "abc");
  // An empty file is read successfully; refusing its text is left to the parser.
  EXPECT_EQ(ReadTaskFile(folder.Slashed() + "empty.xml").value_or("?"), "");
  EXPECT_EQ(ReadTaskFile(folder.Slashed() + "missing.xml").error(),
            platform::CError::System(ENOENT));
  EXPECT_EQ(ReadTaskFile(folder.Slashed()).error(), platform::CError::System(EISDIR))
      << "a folder is no task file";
}

// Without arguments after the program's own path, the task folder is "orders" beside the program.
// As soon as there is one, even an unknown one such as "other", that default no longer applies and
// the folder stays empty unless updates_dir sets it.
TEST(ReadCommandLine, SetsTheTaskFolderAndTheFirstFile) {
  struct Case {
    std::vector<std::string> m_arguments;
    std::string m_taskFolder;  // UTF-8; "|" stands for the separator the system appends
    std::string m_startFrom;
  };
  // White space around an argument is dropped, a key must stand at its start in lower case, and
  // the last of several equal keys wins: "/one" then "/two" gives "/two". An empty updates_dir
  // still gets a separator.
  const Case kCases[] = {
      {{"/opt/dl/downloader"}, "/opt/dl/orders|", ""},
      {{"C:\\dl\\downloader.exe"}, "C:\\dl\\orders|", ""},
      {{"downloader"}, "orders|", ""},
      {{"./bin/downloader"}, "./bin/orders|", ""},
      {{"dl", "updates_dir=/tasks"}, "/tasks|", ""},
      {{"dl", "updates_dir=/tasks/"}, "/tasks/", ""},
      {{"dl", "updates_dir=C:\\Tasks\\"}, "C:\\Tasks\\", ""},
      {{"dl", "start_from=a.xml", "updates_dir=/t"}, "/t|", "a.xml"},
      {{"dl", "  start_from=a.xml \t", "\nupdates_dir=/t "}, "/t|", "a.xml"},
      {{"dl", "updates_dir=/one", "updates_dir=/two", "start_from=x", "start_from=y"},
       "/two|",
       "y"},
      {{"dl", "start_from=a.xml"}, "", "a.xml"},
      {{"dl", "START_FROM=a.xml", "UPDATES_DIR=/t"}, "", ""},
      {{"dl", "x updates_dir=/t", "-start_from=a"}, "", ""},
      {{"dl", "updates_dir="}, "|", ""},
      {{"dl", "updates_dir=/Задания"}, "/Задания|", ""},
      {{"dl", "other"}, "", ""},
  };
  // Asking for the separator keeps the table independent of the system's own one.
  const std::string separator = platform::WithTrailingSeparator("");
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.m_arguments));
    DownloadRun run;
    ReadCommandLine(c.m_arguments, run);
    std::string expected = c.m_taskFolder;
    // The emptiness check comes first because back() must not be called on an empty string.
    if (!expected.empty() && expected.back() == '|') {
      expected.replace(expected.size() - 1, 1, separator);
    }
    EXPECT_EQ(platform::AnsiToUtf8(run.m_taskFolder), expected);
    EXPECT_EQ(run.m_startFrom, c.m_startFrom);
  }
}

}  // namespace
