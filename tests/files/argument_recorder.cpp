// A program for the launch tests: writes the arguments after its first, one per line in UTF-8,
// to the file that its first argument names. The file appears whole: it is written under
// another name first and renamed.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/program_start.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  if (arguments.empty()) {
    return 2;
  }
  const std::filesystem::path out = std::filesystem::u8path(arguments[0]);
  std::filesystem::path part = out;
  part += ".part";
  {
    std::ofstream file(part, std::ios::binary);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
      file << arguments[i] << '\n';
    }
    if (!file) {
      return 1;
    }
  }
  std::filesystem::rename(part, out);
  return 0;
}
