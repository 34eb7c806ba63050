#pragma once

#include <string>

namespace platform {

// Where new content is written before it replaces the file at `osPath` (an OS path): a fresh
// hidden name in the same folder, so that the final rename stays on one volume.
std::string TemporaryNameBeside(const std::string& osPath);

}  // namespace platform
