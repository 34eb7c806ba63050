#pragma once

#include <dlfcn.h>

// Libraries opened at run time instead of linked, so that a run that never needs them does not
// pay for loading them (and their dependencies) at start-up.
namespace platform {

// Opens the shared library `soname` for the rest of the process: it is never closed, since
// handles and callbacks of it may live until the process ends. nullptr when it cannot be loaded.
inline void* OpenRunTimeLibrary(const char* soname) {
  return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

// Sets `into` to the library's function `name`; false when the library has none of that name.
template <typename Function>
bool ResolveFunction(void* library, const char* name, Function& into) {
  into = reinterpret_cast<Function>(dlsym(library, name));
  return into != nullptr;
}

}  // namespace platform
