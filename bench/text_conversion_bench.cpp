// text_conversion_bench: the conversions between script text (UTF-8), windows-1251 and the OEM
// code page on 32 MiB inputs of several kinds, in MB/s of input. Every kind must reach 50 MB/s:
// text with many characters that the target set lacks used to cost time in proportion to its
// length for each of them. Exits non-zero when one falls short. Throughput is taken on the
// process's CPU time, so that other work on a shared machine does not count against it.
//
// Then ConvertCharset alone on 4 MiB of Russian prose and of mostly ASCII markup, both ways: the
// best of several runs, so that the figure is the conversion's and not the first touch of fresh
// memory, which costs more than the conversion itself on some virtual machines. Compare these
// figures between two builds as a ratio; they set no floor.
//
// Usage: build/bench/text_conversion_bench

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "common/convert_charset.h"
#include "platform/code_page.h"

namespace {

constexpr std::size_t kInputSize = std::size_t{32} << 20;
constexpr double kRequiredMBps = 50;

std::string Repeated(const std::string& unit, std::size_t size = kInputSize) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) {
    text += unit;
  }
  return text;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void TimeConvertCharset() {
  constexpr std::size_t kSize = std::size_t{4} << 20;
  constexpr int kRuns = 15;
  const std::string prose =
      "Заявка принята к исполнению 12.03.2024 — ответ придёт в течение «трёх» рабочих дней.\r\n";
  const std::string markup =
      "<task url=\"http://127.0.0.1:8080/files/report.zip\" name=\"Отчёт\" size=\"1048576\"/>\n";
  struct Case {
    const char* m_what;
    const char* m_from;
    std::string m_input;
    const char* m_to;
  };
  const Case kCases[] = {
      {"UTF-8 prose to windows-1251", kCharsetUtf8, Repeated(prose, kSize), kCharsetWindows1251},
      {"windows-1251 prose to UTF-8", kCharsetWindows1251,
       Repeated(platform::Utf8ToAnsi(prose), kSize), kCharsetUtf8},
      {"UTF-8 markup to windows-1251", kCharsetUtf8, Repeated(markup, kSize), kCharsetWindows1251},
      {"windows-1251 markup to UTF-8", kCharsetWindows1251,
       Repeated(platform::Utf8ToAnsi(markup), kSize), kCharsetUtf8},
  };
  std::printf("ConvertCharset on 4 MiB, best of %d runs:\n", kRuns);
  for (const Case& c : kCases) {
    double best = 0;
    std::size_t out = 0;
    for (int run = 0; run < kRuns; ++run) {
      const double start = CpuSeconds();
      out = ConvertCharset(c.m_from, c.m_input, c.m_to).size();
      const double seconds = CpuSeconds() - start;
      best = run == 0 ? seconds : std::min(best, seconds);
    }
    std::printf("  %-46s %8.1f MB/s (%zu bytes out)\n", c.m_what, c.m_input.size() / 1e6 / best,
                out);
  }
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
  TimeConvertCharset();
  return allFast ? 0 : 1;
}
