#include "platform/program_start.h"

namespace platform {

std::vector<std::string> ProgramCommandLine(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

void UseBinaryStandardStreams() {}

}  // namespace platform
