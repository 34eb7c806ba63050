// text_conversion_bench: the conversions between script text (UTF-8), windows-1251 and the OEM
// code page on 32 MiB inputs of several kinds, in MB/s of input. Every kind must reach 50 MB/s:
// text with many characters that the target set lacks used to cost time in proportion to its
// length for each of them. Exits non-zero when one falls short. Throughput is taken on the
// process's CPU time, so that other work on a shared machine does not count against it.
//
// Usage: build/bench/text_conversion_bench

#include <time.h>

#include <cstdio>
#include <functional>
#include <string>

#include "common/convert_charset.h"
#include "platform/code_page.h"

namespace {

constexpr std::size_t kInputSize = std::size_t{32} << 20;
constexpr double kRequiredMBps = 50;

const std::string kProse =
    "Заявка принята к исполнению 12.03.2024 — ответ придёт в течение «трёх» рабочих дней.\r\n";
const std::string kMarkup =
    "<task url=\"http://127.0.0.1:8080/files/report.zip\" name=\"Отчёт\" size=\"1048576\"/>\n";

std::string Repeated(const std::string& unit) {
  std::string text;
  text.reserve(kInputSize + unit.size());
  while (text.size() < kInputSize) {
    text += unit;
  }
  return text;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

int main() {
  struct Case {
    const char* m_what;
    std::string m_input;
    std::function<std::string(const std::string&)> m_convert;
  };
  std::string allBytes;
  for (int byte = 1; byte < 256; ++byte) {
    allBytes += static_cast<char>(byte);
  }
  const Case kCases[] = {
      {"UTF-8 Cyrillic to windows-1251", Repeated("Привет, мир! "),
       [](const std::string& t) { return platform::Utf8ToAnsi(t); }},
      {"UTF-8 emoji (all replaced) to windows-1251", Repeated("\xF0\x9F\x98\x80"),
       [](const std::string& t) { return platform::Utf8ToAnsi(t); }},
      {"UTF-8 mixed, every other character replaced", Repeated("Ж\xF0\x9F\x98\x80z\xE4\xB8\xAD"),
       [](const std::string& t) { return platform::Utf8ToAnsi(t); }},
      {"invalid UTF-8 bytes to windows-1251", Repeated("\xFF\xC0\x80"),
       [](const std::string& t) { return platform::Utf8ToAnsi(t); }},
      {"windows-1251 (every byte) to UTF-8", Repeated(allBytes),
       [](const std::string& t) { return platform::AnsiToUtf8(t); }},
      {"windows-1251 (every byte) to IBM 866", Repeated(allBytes),
       [](const std::string& t) { return platform::AnsiToOem(t); }},
      {"ConvertCharset windows-1251 to UTF-8", Repeated("Привет, мир! "),
       [](const std::string& t) {
         return ConvertCharset(kCharsetWindows1251, platform::Utf8ToAnsi(t), kCharsetUtf8);
       }},
      // The strict conversion alone, both ways, on Russian prose and on mostly ASCII markup.
      {"ConvertCharset UTF-8 prose to windows-1251", Repeated(kProse),
       [](const std::string& t) { return ConvertCharset(kCharsetUtf8, t, kCharsetWindows1251); }},
      {"ConvertCharset windows-1251 prose to UTF-8", Repeated(platform::Utf8ToAnsi(kProse)),
       [](const std::string& t) { return ConvertCharset(kCharsetWindows1251, t, kCharsetUtf8); }},
      {"ConvertCharset UTF-8 markup to windows-1251", Repeated(kMarkup),
       [](const std::string& t) { return ConvertCharset(kCharsetUtf8, t, kCharsetWindows1251); }},
      {"ConvertCharset windows-1251 markup to UTF-8", Repeated(platform::Utf8ToAnsi(kMarkup)),
       [](const std::string& t) { return ConvertCharset(kCharsetWindows1251, t, kCharsetUtf8); }},
  };
  bool allFast = true;
  for (const Case& c : kCases) {
    const double start = CpuSeconds();
    const std::string converted = c.m_convert(c.m_input);
    const double seconds = CpuSeconds() - start;
    const double mbps = c.m_input.size() / 1e6 / seconds;
    const bool fast = mbps >= kRequiredMBps;
    allFast = allFast && fast;
    std::printf("%-48s %8.1f MB/s %s (%zu bytes out)\n", c.m_what, mbps, fast ? "ok" : "TOO SLOW",
                converted.size());
  }
  return allFast ? 0 : 1;
}
