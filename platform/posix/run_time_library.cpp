#include "platform/run_time_library.h"

#include <dlfcn.h>

namespace platform {

void* OpenRunTimeLibrary(const char* name) {
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* FindLibraryFunction(void* library, const char* name) {
  return dlsym(library, name);
}

}  // namespace platform
