/*
 * Derives a dot-prefixed sibling name from a path and a random number below 1000000000.
 */
#include "platform/temporary_name.h"

#include <random>

namespace platform {

std::string TemporaryNameBeside(const std::string& osPath) {
  static std::mt19937_64 generator{std::random_device{}()};
  std::size_t slash = osPath.rfind('/');
  // The slash stays with the folder, so "/a/b" with 42 gives "/a/.b.42.tmp".
  std::string folder = slash == std::string::npos ? std::string() : osPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? osPath : osPath.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(generator() % 1000000000) + ".tmp";
}

}  // namespace platform
